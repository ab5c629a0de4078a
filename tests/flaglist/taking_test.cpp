// What a run shows, prints and archives is what it took out of the log:
// doors appending meanwhile, runs that failed or died on the way, and a
// second run while one holds the log.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "flaglist/flaglist_run.h"
#include "flaglist/log_archive.h"
#include "flaglist/request_count.h"
#include "flaglist_test.h"
#include "platform/dos/doserror.h"
#include "platform/dos/heldfile.h"
#include "support/keyboard_script.h"

namespace {

using TakingTest = FlaglistTest;

constexpr std::string_view kHeader = "\r\nAnn Smith  wants the following file from: PRAIRIE,:\r\n\r\n";

// A door's append as the door makes it: the log open for appending, each
// request written under the advisory lock and put on the disk before the
// caller sees the prompt again (the request is acknowledged).
class AppendingDoor {
 public:
  explicit AppendingDoor(const std::string& log) : fd_(open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)) {}
  ~AppendingDoor() {
    if (fd_ >= 0) close(fd_);
  }
  AppendingDoor(const AppendingDoor&) = delete;
  AppendingDoor& operator=(const AppendingDoor&) = delete;

  bool Append(const std::string& request) {
    if (fd_ < 0 || flock(fd_, LOCK_EX) != 0) return false;
    const bool written =
        write(fd_, request.data(), request.size()) == static_cast<ssize_t>(request.size()) && fdatasync(fd_) == 0;
    flock(fd_, LOCK_UN);
    return written;
  }

 private:
  int fd_;
};

std::string RequestName(int door, int number) { return "D" + std::to_string(door) + "N" + std::to_string(number); }

// How often each line occurs in the texts (lines end in CR LF or a lone CR).
std::map<std::string, int> LineCounts(const std::vector<std::string>& texts) {
  std::map<std::string, int> counts;
  for (const std::string& text : texts) {
    std::string line;
    for (const char c : text) {
      if (c == '\r' || c == '\n') {
        if (!line.empty()) ++counts[line];
        line.clear();
      } else {
        line += c;
      }
    }
    if (!line.empty()) ++counts[line];
  }
  return counts;
}

// Doors flag on their own threads while the sysop prints again and again.
// Every request a door was told is stored is printed by exactly one run or
// is still in the log, and each run archived just what it printed.
TEST_F(TakingTest, RequestsFlaggedWhileRunsPrintArePrintedOnceOrStillInTheLog) {
  constexpr int kDoors = 4;
  constexpr int kRuns = 40;
  WriteLog(std::string(kPreambleBytes));
  std::atomic<bool> stop{false};
  std::vector<std::vector<std::string>> acknowledged(kDoors);
  std::vector<std::thread> doors;
  doors.reserve(kDoors);
  for (int d = 0; d < kDoors; ++d) {
    doors.emplace_back([&, d] {
      AppendingDoor door(ScratchDir() + "/flagged.dat");
      for (int n = 0; !stop; ++n) {
        const std::string name = RequestName(d, n);
        if (!door.Append(name + "\r")) return;
        acknowledged[d].push_back(name);
        std::this_thread::yield();
      }
    });
  }
  std::string printed;
  for (int run = 0; run < kRuns; ++run) {
    WriteScratchFile("paper.prn", "");
    test_support::ScriptKeys("P");
    ASSERT_EQ(ExitCodeOf(RunFlaglist), 0) << "run " << run;
    ASSERT_EQ(Paper(), Archive()) << "run " << run << " archived what it printed";
    printed += Paper();
    RestartPc();
  }
  stop = true;
  for (std::thread& door : doors) door.join();

  std::map<std::string, int> found = LineCounts({printed, Log()});
  std::size_t total = 0;
  for (int d = 0; d < kDoors; ++d) {
    total += acknowledged[d].size();
    for (const std::string& name : acknowledged[d]) ASSERT_EQ(found[name], 1) << name;
  }
  EXPECT_GT(total, 0u);
  EXPECT_FALSE(Exists("flagged.tak"));
}

// A run that dies leaves flagged.tak as it was at that moment; the next run
// takes it first, or drops it where the log still holds all of it. Nothing
// is lost and nothing is archived twice.
TEST_F(TakingTest, TakenFileLeftByARunThatDiedIsTakenByTheNext) {
  const std::string preamble(kPreambleBytes);
  const std::string old_requests = preamble + std::string(kHeader) + "OLD.ZIP\r";
  const std::string mark = "\x1A";
  struct Case {
    std::string when;
    std::string taken;  // flagged.tak as the dead run left it
    std::string log;    // flagged.dat then, doors having flagged NEW.ZIP since
    std::string archive;
  };
  const Case cases[] = {
      {"died while copying the log", old_requests.substr(0, 40), old_requests + "NEW.ZIP\r",
       preamble + std::string(kHeader) + "OLD.ZIP\r\nNEW.ZIP\r\n"},
      {"died before the log was started afresh", old_requests, old_requests + "NEW.ZIP\r",
       preamble + std::string(kHeader) + "OLD.ZIP\r\nNEW.ZIP\r\n"},
      {"died while the log was started afresh", old_requests, preamble.substr(0, 20),
       preamble + std::string(kHeader) + "OLD.ZIP\r\n" + preamble.substr(0, 20) + "\r\n"},
      {"died after the log was started afresh", old_requests + mark, preamble + "NEW.ZIP\r",
       preamble + std::string(kHeader) + "OLD.ZIP\r\n" + preamble + "NEW.ZIP\r\n"},
      {"the same request flagged again after the fresh log", old_requests + mark,
       preamble + std::string(kHeader) + "OLD.ZIP\r",
       preamble + std::string(kHeader) + "OLD.ZIP\r\n" + preamble + std::string(kHeader) + "OLD.ZIP\r\n"},
      {"died holding an empty file", "", old_requests, preamble + std::string(kHeader) + "OLD.ZIP\r\n"},
  };
  for (const Case& c : cases) {
    WriteScratchFile("flagged.tak", c.taken);
    WriteLog(c.log);
    EXPECT_EQ(ExitCodeOf(ArchiveAndRestartLog), 0) << c.when;
    EXPECT_EQ(Archive(), c.archive) << c.when;
    EXPECT_EQ(Log(), preamble) << c.when;
    EXPECT_FALSE(Exists("flagged.tak")) << c.when;
  }
}

// A printer that fails after the take: what was taken goes back in front of
// what a door flagged meanwhile (the spooler stands in for the door here).
TEST_F(TakingTest, FailedPrintPutsTheTakenRequestsBackBeforeTheNewOnes) {
  const std::string log = std::string(kHeader) + "OLD.ZIP\r";
  WriteLog(log);
  SetPrinter("|cat > /dev/null; printf 'NEW.ZIP\\r' >> flagged.dat; exit 1");
  test_support::ScriptKeys("P");
  EXPECT_EQ(ExitCodeOf(RunFlaglist), platform::kDosDiskWriteError);
  EXPECT_EQ(Log(), log + "NEW.ZIP\r");
  EXPECT_FALSE(Exists("flagged.bak"));
  EXPECT_FALSE(Exists("flagged.tak"));
}

TEST_F(TakingTest, SecondRunWhileOneHoldsTheLogEndsAndTouchesNothing) {
  const std::string log = std::string(kHeader) + "ONE.ZIP\r";
  WriteLog(log);
  platform::HeldFile first_run;
  ASSERT_EQ(first_run.Claim("flagged.tak", 0666), 0);
  for (void (*run)() : {RunFlaglist, PrintUnattended}) {
    test_support::ScriptKeys("P");
    EXPECT_EQ(ExitCodeOf(run), 1);
    EXPECT_NE(ScreenRowText(1).find("Another flaglist is running here"), std::string::npos) << ScreenRowText(1);
    EXPECT_EQ(Log(), log);
    EXPECT_FALSE(Exists("flagged.bak"));
    EXPECT_FALSE(Exists("paper.prn"));
    RestartPc();
  }
  ASSERT_EQ(first_run.Remove(), 0);
  test_support::ScriptKeys("P");
  EXPECT_EQ(ExitCodeOf(RunFlaglist), 0) << "once the first run has ended";
  EXPECT_EQ(Archive(), std::string(kHeader) + "ONE.ZIP\r\n");
}

TEST_F(TakingTest, UnattendedPrintArchivesAndSaysWhatItDid) {
  WriteLog(std::string(kPreambleBytes) + std::string(kHeader) + "ONE.ZIP\rTWO.ZIP\r");
  EXPECT_EQ(ExitCodeOf(PrintUnattended), 0);
  const std::string printed = std::string(kPreambleBytes) + std::string(kHeader) + "ONE.ZIP\r\nTWO.ZIP\r\n";
  EXPECT_EQ(Paper(), printed);
  EXPECT_EQ(Archive(), printed);
  EXPECT_EQ(Log(), kPreambleBytes);
  EXPECT_EQ(ScreenRowText(1), "2 requests printed to " + ScratchDir() + "/paper.prn; the log archived to flagged.bak");
}

TEST_F(TakingTest, UnattendedPrintThatFailsLeavesTheLog) {
  const std::string log = std::string(kHeader) + "ONE.ZIP\r";
  WriteLog(log);
  SetPrinter("|false");
  EXPECT_EQ(ExitCodeOf(PrintUnattended), platform::kDosDiskWriteError);
  EXPECT_EQ(Log(), log);
  EXPECT_FALSE(Exists("flagged.bak"));
  EXPECT_FALSE(Exists("flagged.tak"));
}

TEST_F(TakingTest, RequestsAreTheLinesThatAreNeitherTitleNorHeader) {
  struct Case {
    std::string log;
    uint64_t requests;
  };
  const Case cases[] = {
      {"", 0},
      {std::string(kPreambleBytes), 0},
      {std::string(kPreambleBytes) + std::string(kHeader) + "ONE.ZIP\rTWO.ZIP\r", 2},
      {std::string(kHeader) + "A.ZIP\r" + std::string(kHeader) + "B.ZIP\rC.ZIP\r\x1A", 3},
      {"CUT13KEYSTROKCUT13KEYSTROK\rlast", 2},  // two cut requests share a line
      {"  wants the following file from: :\r", 1},
  };
  for (const Case& c : cases) {
    WriteLog(c.log);
    EXPECT_EQ(CountRequests("flagged.dat"), c.requests) << c.log;
  }
}

}  // namespace
