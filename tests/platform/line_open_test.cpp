// What DOOR_COMn may name: things that carry a caller both ways, and a
// device that is the door's alone while it runs (its lock file and its
// exclusive open).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/dos/program.h"
#include "platform/line/line_lock.h"
#include "platform/line/line_open.h"
#include "support/virtual_pc.h"

namespace {

constexpr const char* kNotATerminal = "a device that is not a terminal (a serial device or pty)";

std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// A process of the test's own that is not the test's ancestor: alive until
// Stop, or ended at once (its id then names nobody).
class OtherProcess {
 public:
  explicit OtherProcess(bool alive) : pid_(fork()) {
    if (pid_ == 0) {
      if (alive) pause();
      _exit(0);
    }
    if (!alive) Stop();
  }
  ~OtherProcess() { Stop(); }
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;
  pid_t pid() const { return pid_; }

 private:
  void Stop() {
    if (reaped_ || pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    reaped_ = true;
  }
  pid_t pid_;
  bool reaped_ = false;
};

class LineOpenTest : public VirtualPcTest {
 protected:
  void TearDown() override {
    unsetenv("DOOR_COM4");
    unsetenv("DOOR_LOCK_DIR");
    for (int fd : fds_) close(fd);
    VirtualPcTest::TearDown();
  }
  int Keep(int fd) {
    fds_.push_back(fd);
    return fd;
  }
  // Opens COM4 on this setting; the reason it failed, "" when it opened.
  std::string OpenCom4(const std::string& setting) {
    setenv("DOOR_COM4", setting.c_str(), 1);
    line_ = platform::OpenComLine(4);
    return platform::ComLineOpenError(4);
  }
  std::unique_ptr<platform::LineBackend> line_;

 private:
  std::vector<int> fds_;
};

TEST_F(LineOpenTest, WhatCarriesOneWayOrNothingIsAStartupFailure) {
  const std::string fifo = ScratchDir() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string file = WriteScratchFile("flagged.dat", "");
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  Keep(pipe_fds[0]);
  Keep(pipe_fds[1]);
  const int null_fd = Keep(open("/dev/null", O_RDWR));
  const struct {
    std::string setting;
    std::string why;
  } cases[] = {
      {fifo, "a FIFO, which carries one direction only"},
      {"/dev/zero", kNotATerminal},
      {"/dev/full", kNotATerminal},
      {"/dev/null", kNotATerminal},
      {file, "a regular file, not a serial device, pty or socket"},
      {"fd:" + std::to_string(pipe_fds[0]), "a FIFO, which carries one direction only"},
      {"fd:" + std::to_string(null_fd), kNotATerminal},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpenCom4(c.setting), c.why) << c.setting;
    EXPECT_FALSE(line_->Modem().carrier) << c.setting;
  }
  EXPECT_EQ(ReadText(file), "") << "a file named as the line is left alone";
}

TEST_F(LineOpenTest, PtysSocketsAndPipePairsStayLines) {
  setenv("DOOR_LOCK_DIR", ScratchDir().c_str(), 1);
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  Keep(master);
  Keep(slave);
  int pair[2], to_door[2], from_door[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ASSERT_EQ(pipe(to_door), 0);
  ASSERT_EQ(pipe(from_door), 0);
  for (int fd : {pair[1], to_door[1], from_door[0]}) Keep(fd);
  for (const std::string& setting : {std::string(ttyname(slave)), "fd:" + std::to_string(pair[0]),
                                     "fd:" + std::to_string(to_door[0]) + "," + std::to_string(from_door[1])}) {
    EXPECT_EQ(OpenCom4(setting), "") << setting;
    EXPECT_TRUE(line_->Modem().carrier) << setting;
    line_.reset();
  }
}

TEST(LockFileTest, NamesAndContentsAsUucpKeepsThem) {
  const struct {
    const char* device;
    const char* name;
  } names[] = {
      {"/dev/ttyS0", "LCK..ttyS0"},
      {"/dev/ttyUSB1", "LCK..ttyUSB1"},
      {"/dev/pts/3", "LCK..pts_3"},  // "LCK..3" would be every numbered device's
      {"/srv/lines/modem", "LCK..srv_lines_modem"},
  };
  for (const auto& n : names) EXPECT_EQ(platform::LockFileName(n.device), n.name);
  EXPECT_EQ(platform::LockFileText(1570), "      1570\n") << "ten characters, right-aligned, and a newline";
  EXPECT_EQ(platform::LockFileText(2147483647), "2147483647\n");
}

// A pty standing in for a serial device, with the lock directory in the
// test's scratch directory.
class DeviceLockTest : public LineOpenTest {
 protected:
  void SetUp() override {
    LineOpenTest::SetUp();
    setenv("DOOR_LOCK_DIR", ScratchDir().c_str(), 1);
    int master = -1;
    ASSERT_EQ(openpty(&master, &slave_, nullptr, nullptr, nullptr), 0);
    Keep(master);
    Keep(slave_);
    device_ = ttyname(slave_);
    lock_ = ScratchDir() + "/" + platform::LockFileName(device_);
  }
  void PlantLock(const std::string& text) { std::ofstream(lock_) << text; }
  // TIOCGEXCL tells whether the device is open exclusively; qemu-user does
  // not pass it on (ENOSYS), and there the check is left out.
  void ExpectExclusive(bool expected, const char* why = "") const {
    int exclusive = 0;
    if (ioctl(slave_, TIOCGEXCL, &exclusive) != 0) return;
    EXPECT_EQ(exclusive != 0, expected) << why;
  }
  int slave_ = -1;
  std::string device_;
  std::string lock_;
};

TEST_F(DeviceLockTest, TheDoorHoldsTheLockAndTheDeviceWhileItHasTheLine) {
  ASSERT_EQ(OpenCom4(device_), "");
  EXPECT_EQ(ReadText(lock_), platform::LockFileText(getpid()));
  EXPECT_EQ(ReadText(lock_).size(), 11u);
  ExpectExclusive(true, "TIOCEXCL: no other program opens it");
  struct stat st {};
  ASSERT_EQ(stat(lock_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u) << "readable by every program that checks it";
  line_.reset();
  EXPECT_FALSE(Exists(lock_));
  ExpectExclusive(false);
}

TEST_F(DeviceLockTest, EveryEndOfTheProgramRemovesTheLock) {
  ASSERT_EQ(OpenCom4(device_), "");
  EXPECT_THROW(platform::ProgramExit(0), platform::ProgramEnded);
  EXPECT_FALSE(Exists(lock_)) << "an end by signal or error goes through the same exit";
}

TEST_F(DeviceLockTest, ALiveHolderIsNamedAndAnEndedOneIsTakenOver) {
  const OtherProcess live(true);
  PlantLock(platform::LockFileText(live.pid()));
  EXPECT_EQ(OpenCom4(device_), "in use by process " + std::to_string(live.pid()) + " (lock file " + lock_ + ")");
  EXPECT_EQ(ReadText(lock_), platform::LockFileText(live.pid())) << "its lock is left alone";
  ExpectExclusive(false);

  const OtherProcess ended(false);
  for (const std::string& stale : {platform::LockFileText(ended.pid()), std::to_string(ended.pid()) + "\nminicom\n",
                                   platform::LockFileText(getpid())}) {
    PlantLock(stale);
    EXPECT_EQ(OpenCom4(device_), "") << stale;
    EXPECT_EQ(ReadText(lock_), platform::LockFileText(getpid())) << stale;
    line_.reset();
  }
}

TEST_F(DeviceLockTest, ALockHeldByTheProcessTheDoorRunsUnderIsItsLineLent) {
  PlantLock(platform::LockFileText(getppid()));
  EXPECT_EQ(OpenCom4(device_), "");
  ExpectExclusive(false, "the BBS may open it again once the door is done");
  line_.reset();
  EXPECT_EQ(ReadText(lock_), platform::LockFileText(getppid())) << "still the BBS's";
}

TEST_F(DeviceLockTest, ALockThatCannotBeReadIsNeverTakenOver) {
  const std::string sysops_file = WriteScratchFile("sysop.txt", "the sysop's own file\n");
  const std::string fix = ": remove it if no program has the line";
  ASSERT_EQ(symlink(sysops_file.c_str(), lock_.c_str()), 0);
  EXPECT_EQ(OpenCom4(device_), "lock file " + lock_ + " a symbolic link, not followed" + fix);
  EXPECT_EQ(ReadText(sysops_file), "the sysop's own file\n");
  ASSERT_EQ(unlink(lock_.c_str()), 0);
  for (const char* broken : {"", "garbage\n", "   -5\n"}) {
    PlantLock(broken);
    EXPECT_EQ(OpenCom4(device_), "lock file " + lock_ + " holds no process id" + fix) << broken;
    EXPECT_EQ(ReadText(lock_), broken);
  }
}

std::string Noted;
void KeepNote(std::string_view text) { Noted = std::string(text); }

TEST_F(DeviceLockTest, WithoutALockDirectoryTheLineOpensExclusivelyWithANote) {
  const std::string missing = ScratchDir() + "/no-such-dir";
  setenv("DOOR_LOCK_DIR", missing.c_str(), 1);
  Noted.clear();
  platform::SetLineReports({.note = KeepNote});
  EXPECT_EQ(OpenCom4(device_), "");
  ExpectExclusive(true);
  EXPECT_EQ(Noted, "line COM4: no lock file for " + device_ + " (" + missing +
                       ": No such file or directory): other programs see the line in use only while it is open");
}

}  // namespace
