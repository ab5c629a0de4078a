#include "flaglist/flaglist_run.h"

#include "flaglist/log_archive.h"
#include "flaglist/printer_listing.h"
#include "flaglist/question.h"
#include "flaglist/screen_listing.h"
#include "platform/video.h"

namespace {

constexpr int kFinalCursorRow = 10;

void ShowChosenListing(ListingChoice choice) {
  switch (choice) {
    case ListingChoice::kScreen:
      ShowLogOnScreen();
      break;
    case ListingChoice::kPrinter:
      PrintLog();
      break;
    case ListingChoice::kNone:
      break;
  }
}

}  // namespace

void RunFlaglist() {
  OpenPrinterRaw();
  ShowChosenListing(AskForListing());
  // A failed print ends the run here, with the log neither archived nor reset.
  FinishPrinting();
  ArchiveAndRestartLog();
  platform::ClrScr();
  platform::GotoXY(1, kFinalCursorRow);
}
