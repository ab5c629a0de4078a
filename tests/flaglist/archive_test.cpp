// The archive and the fresh log at the end of every run: their bytes, the
// missing log, and requests that must survive the reset.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "flaglist/flaglist_run.h"
#include "flaglist/log_archive.h"
#include "flaglist_test.h"
#include "platform/dos/dosfile.h"
#include "platform/pc/clock.h"
#include "platform/pc/video.h"
#include "support/file_size_limit.h"
#include "support/keyboard_script.h"

namespace {

using ArchiveTest = FlaglistTest;

uint64_t InodeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(ArchiveTest, EveryKeyArchivesTheLogAndStartsItAfresh) {
  const std::string log = "\r\nAnn Smith  wants the following file from: Far Board,:\r\n\r\nFIRST.ZIP\rSECOND.ZIP\r";
  for (const char* keys : {"\r", "x", "S ", "P"}) {
    WriteLog(log);
    test_support::ScriptKeys(keys);
    EXPECT_EQ(ExitCodeOf(RunFlaglist), 0) << keys;
    EXPECT_EQ(Archive(), "\r\nAnn Smith  wants the following file from: Far Board,:\r\n\r\nFIRST.ZIP\r\nSECOND.ZIP\r\n")
        << keys;
    EXPECT_EQ(Log(), kPreambleBytes) << keys;
  }
}

TEST_F(ArchiveTest, ArchiveHoldsTheLogLineByLine) {
  struct Case {
    std::string name;
    std::string log;
    std::string archive;
  };
  const Case cases[] = {
      {"empty log", "", "\r\n"},
      {"300-byte line kept whole", std::string(300, 'a') + "\r\nb\r\n", std::string(300, 'a') + "\r\nb\r\n"},
      {"line longer than a read block", std::string(150000, 'q') + "\r", std::string(150000, 'q') + "\r\n"},
      {"Ctrl-Z run across read blocks", std::string(65535, 'z') + std::string(3, '\x1A') + "\r\x1A",
       std::string(65535, 'z') + std::string(3, '\x1A') + "\r\n"},
      {"Ctrl-Z run with text after it",
       "a\x1A\x1A\x1A"
       "b",
       "a\x1A\x1A\x1A"
       "b\r\n"},
      {"closing end-of-file marks", "a\r\n\x1A\x1A", "a\r\n"},
      {"Ctrl-Z typed into a request", "a\r\n\x1A\rLATER.ZIP\r", "a\r\n\x1A\r\nLATER.ZIP\r\n"},
      {"NUL bytes are data", std::string("N\0L\r", 4), std::string("N\0L\r\n", 5)},
  };
  for (const Case& c : cases) {
    WriteLog(c.log);
    EXPECT_EQ(ExitCodeOf(ArchiveAndRestartLog), 0) << c.name;
    EXPECT_EQ(Archive(), c.archive) << c.name;
  }
}

// Thirty 13-keystroke requests as an older door stored them, with no line
// end between them: one 390-byte line, which the archive cut at 255 bytes.
TEST_F(ArchiveTest, RegressionThirteenKeystrokeRequestsVanishedFromTheArchive) {
  std::string glued;
  for (int i = 0; i < 30; ++i) glued += "REQ" + std::to_string(1000 + i) + "XY.ZIP";
  ASSERT_EQ(glued.size(), 30u * 13);
  WriteLog("\r\nAnn Smith  wants the following file from: PRAIRIE,:\r\n\r\n" + glued);
  EXPECT_EQ(ExitCodeOf(ArchiveAndRestartLog), 0);
  EXPECT_NE(Archive().find(glued + "\r\n"), std::string::npos);
}

TEST_F(ArchiveTest, SecondRunArchivesTheFirstRunsPreamble) {
  WriteLog("request\r");
  test_support::ScriptKeys("\r");
  ASSERT_EQ(ExitCodeOf(RunFlaglist), 0);
  test_support::ScriptKeys("\r");
  ASSERT_EQ(ExitCodeOf(RunFlaglist), 0);
  EXPECT_EQ(Archive(), kPreambleBytes);
  EXPECT_EQ(Log(), kPreambleBytes);
}

TEST_F(ArchiveTest, MissingLogEndsWithCodeTwoAndTouchesNothing) {
  for (const char* keys : {"\r", "S", "P"}) {
    WriteScratchFile("flagged.bak", "earlier archive\r\n");
    test_support::ScriptKeys(keys);
    EXPECT_EQ(ExitCodeOf(RunFlaglist), 2) << keys;
    EXPECT_EQ(Archive(), "earlier archive\r\n") << keys;
    EXPECT_FALSE(Exists("flagged.dat")) << keys << ": no fresh log is made";
    EXPECT_FALSE(Exists("paper.prn")) << keys;
  }
}

TEST_F(ArchiveTest, RegressionLogThatIsAFifoBlockedFlaglistForGood) {
  const std::string log = ScratchDir() + "/flagged.dat";
  ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
  for (const char* keys : {"\r", "S", "P"}) {
    WriteScratchFile("flagged.bak", "earlier archive\r\n");
    test_support::ScriptKeys(keys);
    EXPECT_EQ(ExitCodeOf(RunFlaglist), 5) << keys;
    EXPECT_EQ(Archive(), "earlier archive\r\n") << keys;
  }
}

std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// flaglist emptied flagged.bak before the new copy was complete: on a full
// disk the previous archive was lost. The copy is now written beside it and
// renamed over it, so a full disk at any point of the copy leaves the old
// archive, the log and the directory exactly as they were.
TEST_F(ArchiveTest, RegressionFullDiskDestroyedThePreviousArchive) {
  const std::string log =
      "\r\nAnn Smith  wants the following file from: PRAIRIE,:\r\n\r\n" + std::string(5000, 'R') + "\r";
  for (const uint64_t room : {uint64_t{0}, uint64_t{100}, uint64_t{4999}}) {
    SCOPED_TRACE(room);
    WriteLog(log);
    WriteScratchFile("flagged.bak", "earlier archive\r\n");
    const std::vector<std::string> before = NamesIn(ScratchDir());
    {
      const ScopedFileSizeLimit full_disk(room);
      EXPECT_EQ(ExitCodeOf(ArchiveAndRestartLog), 101);
    }
    EXPECT_EQ(Archive(), "earlier archive\r\n");
    EXPECT_EQ(Log(), log);
    EXPECT_EQ(NamesIn(ScratchDir()), before) << "no scratch file left";
  }
}

// A link planted at either name is neither followed nor replaced: flaglist
// ends with error 5 and a message that says so, and leaves the files alone.
TEST_F(ArchiveTest, LinkAtTheLogOrTheArchiveIsRefusedAndLeftUntouched) {
  for (const char* name : {"flagged.dat", "flagged.bak"}) {
    SCOPED_TRACE(name);
    WriteLog("REQUEST.ZIP\r");
    WriteScratchFile("flagged.bak", "earlier archive\r\n");
    WriteScratchFile("target", "the sysop's file\r\n");
    const std::string link = ScratchDir() + "/" + name;
    std::filesystem::remove(link);
    std::filesystem::create_symlink(ScratchDir() + "/target", link);
    EXPECT_EQ(ExitCodeOf(ArchiveAndRestartLog), 5);
    EXPECT_EQ(ScreenRowText(1),
              "I/O error 5 (file access denied): " + std::string(name) + " is a symbolic link, not followed");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadHostFile(ScratchDir() + "/target"), "the sysop's file\r\n");
    std::filesystem::remove(link);
    platform::ClrScr();
  }
}

TEST_F(ArchiveTest, ArchiveGetsTheModeTheUmaskGives) {
  WriteLog("REQUEST.ZIP\r");
  WriteScratchFile("flagged.bak", "earlier archive\r\n");
  std::filesystem::permissions(ScratchDir() + "/flagged.bak", std::filesystem::perms::owner_read);
  const mode_t saved = ::umask(022);
  EXPECT_EQ(ExitCodeOf(ArchiveAndRestartLog), 0);
  ::umask(saved);
  struct stat st {};
  ASSERT_EQ(stat((ScratchDir() + "/flagged.bak").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(Archive(), "REQUEST.ZIP\r\n");
}

TEST_F(ArchiveTest, DoorHoldingTheLogOpenAppendsIntoTheFreshLog) {
  WriteLog("old request\r");
  const uint64_t inode = InodeOf(ScratchDir() + "/flagged.dat");
  platform::TextFile door;
  ASSERT_EQ(door.Append("flagged.dat"), 0);
  ASSERT_EQ(ExitCodeOf(ArchiveAndRestartLog), 0);
  ASSERT_EQ(door.Write("NEW.ZIP\r"), 0);
  ASSERT_EQ(door.Flush(), 0);
  EXPECT_EQ(InodeOf(ScratchDir() + "/flagged.dat"), inode) << "the log is emptied in place";
  EXPECT_EQ(Log(), std::string(kPreambleBytes) + "NEW.ZIP\r");
  EXPECT_EQ(Archive(), "old request\r\n");
}

// A door in the middle of an append holds the log's lock. flaglist must wait
// for it: copying first and cutting the log after the door's write would lose
// that request. flaglist waits in DelayMs, which moves the virtual clock, so
// the clock moving tells that it is waiting.
TEST_F(ArchiveTest, ArchiveWaitsForTheLockOfADoorThatIsAppending) {
  WriteLog("OLD.ZIP\r");
  platform::TextFile door;
  ASSERT_EQ(door.Append("flagged.dat"), 0);
  ASSERT_EQ(door.Lock(), 0);

  const uint64_t clock_before = platform::MonotonicMs();
  std::atomic<bool> finished{false};
  int exit_code = -1;
  std::thread sysop([&] {
    exit_code = ExitCodeOf(ArchiveAndRestartLog);
    finished = true;
  });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!finished && platform::MonotonicMs() == clock_before && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::yield();
  }
  // Whether flaglist waited or not, the door's request goes in now.
  EXPECT_EQ(door.Write("LATE.ZIP\r"), 0);
  EXPECT_EQ(door.Flush(), 0);
  EXPECT_EQ(door.Unlock(), 0);
  sysop.join();

  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(Archive(), "OLD.ZIP\r\nLATE.ZIP\r\n") << "the request appended under the lock is archived";
  EXPECT_EQ(Log(), kPreambleBytes);
}

}  // namespace
