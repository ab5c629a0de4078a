// flaglist's run in order: the printer, the question, the listing, the archive.
#include "flaglist/flaglist_run.h"

#include <cstdint>
#include <string>

#include "flaglist/help.h"
#include "flaglist/log_archive.h"
#include "flaglist/log_files.h"
#include "flaglist/printer_listing.h"
#include "flaglist/question.h"
#include "flaglist/request_count.h"
#include "flaglist/screen_listing.h"
#include "flaglist/taken_requests.h"
#include "platform/dos/program.h"
#include "platform/host/printer.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/video.h"

namespace {

constexpr int kFinalCursorRow = 10;
// Run without a terminal (from a script, or with DOOR_CONSOLE=none) nobody
// can ever answer the question: say so and end with the log untouched,
// rather than wait for good or archive it behind the sysop's back.
constexpr int kNoKeyboardExitCode = 1;

void RequireLocalKeyboard() {
  if (platform::LocalKeyboardPresent()) return;
  platform::WriteTextLn("flaglist needs the local keyboard: run it at a terminal, or print with flaglist --print.");
  platform::ProgramExit(kNoKeyboardExitCode);
}

void ShowChosenListing(ListingChoice choice) {
  switch (choice) {
    case ListingChoice::kScreen: ShowLogOnScreen(kTakenLogName); break;
    case ListingChoice::kPrinter: PrintLog(kTakenLogName); break;
    case ListingChoice::kNone: break;
  }
}

std::string PrintedReport(uint64_t requests) {
  return std::to_string(requests) + (requests == 1 ? " request" : " requests") + " printed to " +
         PrintableSetting(platform::PrinterDestination()) + "; the log archived to " + std::string(kRequestArchiveName);
}

}  // namespace

void RunFlaglist() {
  RequireLocalKeyboard();
  TakenRequests taken;
  taken.ClaimTheRun();
  OpenPrinterRaw();
  const ListingChoice choice = AskForListing();
  // From here what is shown or printed is what is archived: the requests
  // flagged meanwhile stay in the log for the next run.
  taken.Take();
  ShowChosenListing(choice);
  // A failed print ends the run here, and what was taken goes back to the log.
  FinishPrinting();
  ArchiveTakenRequests();
  taken.Release();
  platform::ClrScr();
  platform::GotoXY(1, kFinalCursorRow);
}

void PrintUnattended() {
  TakenRequests taken;
  taken.ClaimTheRun();
  OpenPrinterRaw();
  taken.Take();
  PrintLog(kTakenLogName);
  FinishPrinting();
  const uint64_t requests = CountRequests(kTakenLogName);
  ArchiveTakenRequests();
  taken.Release();
  platform::WriteTextLn(PrintedReport(requests));
}
