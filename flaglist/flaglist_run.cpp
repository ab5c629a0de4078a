// flaglist's run in order: the printer, the question, the listing, the archive.
#include "flaglist/flaglist_run.h"

#include "flaglist/log_archive.h"
#include "flaglist/printer_listing.h"
#include "flaglist/question.h"
#include "flaglist/screen_listing.h"
#include "platform/dos/program.h"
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
  platform::WriteTextLn("flaglist needs the local keyboard: run it at a terminal.");
  platform::ProgramExit(kNoKeyboardExitCode);
}

void ShowChosenListing(ListingChoice choice) {
  switch (choice) {
    case ListingChoice::kScreen: ShowLogOnScreen(); break;
    case ListingChoice::kPrinter: PrintLog(); break;
    case ListingChoice::kNone: break;
  }
}

}  // namespace

void RunFlaglist() {
  RequireLocalKeyboard();
  OpenPrinterRaw();
  ShowChosenListing(AskForListing());
  // A failed print ends the run here, with the log neither archived nor reset.
  FinishPrinting();
  ArchiveAndRestartLog();
  platform::ClrScr();
  platform::GotoXY(1, kFinalCursorRow);
}
