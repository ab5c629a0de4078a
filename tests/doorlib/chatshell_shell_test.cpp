// The DOS shell on the virtual PC with a real child process: COMSPEC names a
// small script that records how it was started.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "chatshell_fixture.h"
#include "doorlib/chatshell.h"
#include "doorlib/sysopkeys.h"
#include "platform/dos/dosnames.h"
#include "platform/host/console.h"
#include "platform/host/shell.h"
#include "platform/pc/idle.h"
#include "platform/pc/keyboard.h"
#include "support/doorlib/idle_steps.h"
#include "support/keyboard_script.h"

namespace {

// Sets or unsets an environment variable for one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

class ShellTest : public chatshell_test::ChatShellTest {
 protected:
  // The interpreter runs only for a sysop at a terminal: a console on
  // /dev/null stands in for it.
  void SetUp() override {
    ChatShellTest::SetUp();
    home_ = std::filesystem::current_path();
    console_fd_ = open("/dev/null", O_RDWR | O_CLOEXEC);
    platform::ConsoleStartOnFds(console_fd_, console_fd_);
  }
  void TearDown() override {
    close(console_fd_);
    std::filesystem::current_path(home_);
    ChatShellTest::TearDown();
  }

  // An interpreter that writes its argument count, its working directory and
  // what its open descriptors are (device:inode, as the numbers are the
  // shell's to reuse) to a record, runs `extra`, and exits.
  std::string WriteInterpreter(const std::string& extra = "") {
    record_ = ScratchDir() + "/record.txt";
    std::string path = WriteScratchFile("interp.sh", R"sh(#!/bin/sh
{ echo "args=$#"; echo "pwd=$(pwd)"
  echo "files= $(for fd in /proc/$$/fd/*; do stat -L -c '%d:%i' "$fd" 2>/dev/null; done | tr '\n' ' ')"; } > ')sh" +
                                                         record_ + "'\n" + extra + "\nexit 0\n");
    chmod(path.c_str(), 0755);
    return path;
  }
  std::string Record() const { return ReadHostFile(record_); }

  std::filesystem::path home_;
  std::string record_;
  int console_fd_ = -1;
};

TEST(CommandInterpreterNameTest, ComspecOnlyNeverShell) {
  struct Case {
    std::optional<std::string> comspec, shell;
    std::string expected;
  } const cases[] = {
      {"/bin/a", "/bin/b", "/bin/a"},
      {"", "/bin/b", ""},
      {std::nullopt, "/bin/b", ""},
      {std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    ScopedEnv comspec("COMSPEC", c.comspec);
    ScopedEnv shell("SHELL", c.shell);
    EXPECT_EQ(platform::CommandInterpreterName(), c.expected);
  }
}

// A file's identity as the interpreter's record writes it.
std::string DeviceAndInode(const struct stat& st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

TEST_F(ShellTest, InterpreterRunsWithNoArgumentsAndNoneOfTheDoorsDescriptors) {
  // As an inherited line without close-on-exec: a file of its own, known by
  // its identity wherever its descriptor lands.
  const int callers_line = open(WriteScratchFile("line", "").c_str(), O_RDWR);
  ASSERT_GT(callers_line, 2);
  struct stat line {};
  ASSERT_EQ(fstat(callers_line, &line), 0);
  // A Ctrl-C at the interpreter's prompt reaches the door as well.
  ScopedEnv comspec("COMSPEC", WriteInterpreter("kill -INT $PPID; kill -QUIT $PPID"));
  DrawApplicationScreen(12, 7, 0x1B);
  const std::string before = Screen();
  DoorShell();
  close(callers_line);

  const std::string record = Record();
  EXPECT_NE(record.find("args=0\n"), std::string::npos) << record;
  EXPECT_NE(record.find("pwd=" + home_.string() + "\n"), std::string::npos) << record;
  const std::string files = record.substr(record.find("files="));
  EXPECT_EQ(files.find(" " + DeviceAndInode(line) + " "), std::string::npos) << files;
  struct stat record_file {};  // open as the listing's output: the listing sees what is open
  ASSERT_EQ(stat(record_.c_str(), &record_file), 0);
  EXPECT_NE(files.find(" " + DeviceAndInode(record_file) + " "), std::string::npos) << files;

  EXPECT_EQ(Screen().substr(0, 23 * 160), RepaintedFrom(before, 0x1B));
  EXPECT_EQ(platform::WhereX(), 12);
  EXPECT_EQ(platform::WhereY(), 7);
  EXPECT_EQ(platform::TextAttr(), 0x1B);
}

TEST_F(ShellTest, CallerIsToldInYellowAndTheSysopSeesTheNoteInGrey) {
  ScopedEnv comspec("COMSPEC", WriteInterpreter());
  platform::SetTextAttr(0x1E);
  tee_.Forget();
  DoorShell();
  const std::string& trace = tee_.trace;
  EXPECT_EQ(trace.substr(0, trace.find("[clear]")), "{07}<0D><0A>{0E}Your sysop has dropped to DOS.....{07}<0D><0A>");
  EXPECT_EQ(RowText(1).find("Type EXIT"), std::string::npos) << "the note is gone once the shell is over";
}

TEST_F(ShellTest, HeadlessConsoleRunsNoInterpreter) {
  ScopedEnv comspec("COMSPEC", WriteInterpreter());
  RestartPc();  // a console never started
  ASSERT_TRUE(platform::ConsoleHeadless());
  DoorShell();
  EXPECT_EQ(Record(), "");
}

TEST_F(ShellTest, CallersLineOnTheStandardDescriptorsRunsNoInterpreter) {
  struct Case {
    const char* line;
    bool runs;
  } const cases[] = {
      {"stdio", false}, {"telnet:stdio", false},         {"fd:0", false}, {"fd:5,1", false}, {"telnet:fd:2", false},
      {"fd:7", true},   {"listen:127.0.0.1:2323", true},
  };
  ScopedEnv comspec("COMSPEC", WriteInterpreter());
  for (const Case& c : cases) {
    ScopedEnv line("DOOR_COM3", c.line);
    std::filesystem::remove(record_);
    EXPECT_EQ(platform::RunCommandInterpreter() == 0, c.runs) << c.line;
    EXPECT_EQ(!Record().empty(), c.runs) << c.line;
  }
}

TEST_F(ShellTest, NoInterpreterReturnsAtOnceWithTheScreenAsItWas) {
  struct Case {
    std::optional<std::string> comspec, shell;
  } const cases[] = {{std::nullopt, std::nullopt}, {"/nonexistent/command.com", std::nullopt}, {"", ""}};
  for (const Case& c : cases) {
    ScopedEnv comspec("COMSPEC", c.comspec);
    ScopedEnv shell("SHELL", c.shell);
    DrawApplicationScreen(3, 4, 0x2F);
    const std::string before = Screen();
    EXPECT_EQ(platform::RunCommandInterpreter(), -1);
    DoorShell();
    EXPECT_EQ(Screen().substr(0, 23 * 160), RepaintedFrom(before, 0x2F));
  }
}

TEST_F(ShellTest, DirectoryGoneAfterTheShellIsAnIoError) {
  const std::string doomed = ScratchDir() + "/doomed";
  std::filesystem::create_directory(doomed);
  std::filesystem::current_path(doomed);
  ScopedEnv comspec("COMSPEC", WriteInterpreter("rmdir '" + doomed + "'"));
  EXPECT_EQ(ExitCodeOf([] { DoorShell(); }), 3);
}

TEST_F(ShellTest, DirectoryTheInterpreterLeftIsNotTheDoors) {
  const std::string elsewhere = ScratchDir() + "/elsewhere";
  std::filesystem::create_directory(elsewhere);
  // The interpreter's cd is its own; the door's drive and directory stay.
  ScopedEnv comspec("COMSPEC", WriteInterpreter("cd '" + elsewhere + "'"));
  const std::string directory = platform::CurrentDirectory();
  DoorShell();
  EXPECT_EQ(platform::CurrentDirectory(), directory);
}

TEST_F(ShellTest, AltDInsideChatComesBackToTheChatScreen) {
  ScopedEnv comspec("COMSPEC", WriteInterpreter());
  test_support::ScriptKeys("a");
  test_support::ScriptExtendedKey(platform::scan::kAltD);
  std::string screen_after_shell;
  int passes = 0;
  test_support::SetChatIdleStep([&] {
    if (screen_after_shell.empty() && !Record().empty()) {
      screen_after_shell = RowText(2) + "|" + RowText(4);
      test_support::ScriptKeys("b\x1b");
    } else if (++passes == 100) {
      test_support::ScriptKeys("\x1b");  // the shell never ran: end the chat all the same
    }
    platform::AdvanceVirtualClockMs(55);
  });
  DoorChat(DoorSysopKey);
  EXPECT_EQ(screen_after_shell, "Chat mode entered..........|a");
  EXPECT_FALSE(DoorSession().InChat);
}

}  // namespace
