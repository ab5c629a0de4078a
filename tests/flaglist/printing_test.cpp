// LPT1 and the printer listing: where the bytes go, one job per run, and a
// failed print that leaves the log as it was.
#include <signal.h>

#include <cerrno>

#include <string>

#include "flaglist/flaglist_run.h"
#include "flaglist/log_files.h"
#include "flaglist/printer_listing.h"
#include "flaglist_test.h"
#include "platform/dos/doserror.h"
#include "platform/host/printer.h"
#include "support/keyboard_script.h"

namespace {

using PrintingTest = FlaglistTest;

constexpr std::string_view kTwoRequestLog =
    "\r\nAnn Smith  wants the following file from: Far Board,:\r\n\r\nFIRST.ZIP\rSECOND.ZIP\r";

TEST_F(PrintingTest, PrinterGetsEveryLineWithCrLf) {
  WriteLog(kTwoRequestLog);
  test_support::ScriptKeys("P");
  EXPECT_EQ(ExitCodeOf(RunFlaglist), 0);
  EXPECT_EQ(Paper(), "\r\nAnn Smith  wants the following file from: Far Board,:\r\n\r\nFIRST.ZIP\r\nSECOND.ZIP\r\n");
}

TEST_F(PrintingTest, PrintedLinesAreWholeAndTheLogEndsAtItsLastText) {
  struct Case {
    std::string log;
    std::string paper;
  };
  const Case cases[] = {
      {"", "\r\n"},      // an empty log prints one empty line
      {"\x1A", "\r\n"},  // so does one holding only the end mark
      {"last line without end", "last line without end\r\n"},
      {"lf\nonly\n", "lf\r\nonly\r\n"},
      {std::string(300, 'x') + "\r\nnext\r\n", std::string(300, 'x') + "\r\nnext\r\n"},
  };
  for (const Case& c : cases) {
    RestartPc();
    WriteScratchFile("paper.prn", "");
    WriteLog(c.log);
    OpenPrinterRaw();
    PrintLog(kRequestLogName);
    FinishPrinting();
    EXPECT_EQ(Paper(), c.paper) << "log " << c.log.substr(0, 30);
  }
}

TEST_F(PrintingTest, PrinterIsSwitchedToRawModeWithTheHighByteCleared) {
  OpenPrinterRaw();
  uint16_t info = 0;
  ASSERT_EQ(platform::PrinterGetDeviceInfo(info), 0);
  EXPECT_EQ(info & 0xFF00, 0);
  EXPECT_TRUE(info & platform::kDeviceInfoRaw);
  EXPECT_TRUE(info & platform::kDeviceInfoIsDevice);
  EXPECT_NE(platform::PrinterSetDeviceInfo(0x8020), 0) << "DOS refuses a high byte";
}

TEST_F(PrintingTest, NothingPrintedMakesNoJob) {
  WriteLog(kTwoRequestLog);
  SetPrinter("|echo job >> jobs.txt; cat > /dev/null");
  for (const char* key : {"S ", "\r", "x"}) {
    test_support::ScriptKeys(key);
    EXPECT_EQ(ExitCodeOf(RunFlaglist), 0) << key;
  }
  EXPECT_FALSE(Exists("jobs.txt"));
  EXPECT_FALSE(Exists("paper.prn"));
}

TEST_F(PrintingTest, AbsentPrinterIsNoObstacleWhenNothingIsPrinted) {
  WriteLog(kTwoRequestLog);
  SetPrinter("/dev/no-such-printer");
  test_support::ScriptKeys("S ");
  EXPECT_EQ(ExitCodeOf(RunFlaglist), 0);
  EXPECT_EQ(Log(), kPreambleBytes);
}

TEST_F(PrintingTest, SpoolerGetsTheWholeListingAsOneJob) {
  std::string log;
  for (int i = 0; i < 2000; ++i) log += "REQUEST" + std::to_string(i) + ".ZIP\r";
  WriteLog(log);
  SetPrinter("|echo job >> jobs.txt; cat > spooled.prn");
  test_support::ScriptKeys("p");
  EXPECT_EQ(ExitCodeOf(RunFlaglist), 0);
  EXPECT_EQ(ReadHostFile(ScratchDir() + "/jobs.txt"), "job\n");
  std::string expected;
  for (int i = 0; i < 2000; ++i) expected += "REQUEST" + std::to_string(i) + ".ZIP\r\n";
  EXPECT_EQ(ReadHostFile(ScratchDir() + "/spooled.prn"), expected);
}

TEST_F(PrintingTest, FileDestinationIsAppendedToLikePaper) {
  WriteLog("one\r\n");
  test_support::ScriptKeys("P");
  EXPECT_EQ(ExitCodeOf(RunFlaglist), 0);
  test_support::ScriptKeys("P");
  EXPECT_EQ(ExitCodeOf(RunFlaglist), 0);
  EXPECT_EQ(Paper(), std::string("one\r\n") + std::string(kPreambleBytes));
}

TEST_F(PrintingTest, FailedPrintEndsBeforeTheArchive) {
  struct Case {
    std::string destination;
    int exit_code;
  };
  const Case cases[] = {
      {"|false", platform::kDosDiskWriteError},
      {"|exit 3", platform::kDosDiskWriteError},
      {"|/no/such/spooler", platform::kDosDiskWriteError},
      {"|exec 0<&-; sleep 0", platform::kDosDiskWriteError},  // quits without reading: EPIPE
      {"/dev/no-such-printer", platform::DosErrorFromErrno(ENOENT)},
      {"no-such-dir/paper.prn", platform::DosErrorFromErrno(ENOENT)},
  };
  std::string big_log;
  for (int i = 0; i < 20000; ++i) big_log += "BIGLOG.ZIP\r";  // more than a pipe holds
  for (const Case& c : cases) {
    WriteLog(big_log);
    WriteScratchFile("flagged.bak", "earlier archive\r\n");
    SetPrinter(c.destination);
    test_support::ScriptKeys("P");
    EXPECT_EQ(ExitCodeOf(RunFlaglist), c.exit_code) << c.destination;
    EXPECT_EQ(Log(), big_log) << c.destination << ": the log can be printed again";
    EXPECT_EQ(Archive(), "earlier archive\r\n") << c.destination;
    RestartPc();
  }
}

TEST_F(PrintingTest, SpoolerThatQuitsEarlyDoesNotKillTheProgram) {
  // With SIGPIPE at its default, a write to a closed pipe would end the process.
  struct sigaction saved {};
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &default_action, &saved);
  SetPrinter("|exit 0");
  ASSERT_EQ(platform::PrinterOpen(), 0);
  const std::string chunk(1 << 16, 'x');
  int error = 0;
  for (int i = 0; i < 8 && error == 0; ++i) error = platform::PrinterWrite(chunk);
  EXPECT_EQ(error, platform::kDosDiskWriteError);
  platform::PrinterClose();
  sigaction(SIGPIPE, &saved, nullptr);
}

}  // namespace
