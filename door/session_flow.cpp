#include "door/session_flow.h"

#include <cctype>

#include "door/area_menu.h"
#include "door/listing_pager.h"
#include "door/request_session.h"
#include "door/title_screen.h"
#include "doorlib/output.h"
#include "doorlib/session.h"
#include "farewell/ansi_prompt.h"
#include "farewell/farewell_art.h"
#include "farewell/farewell_screen.h"
#include "platform/clock.h"
#include "platform/dosfile.h"
#include "platform/program.h"

namespace {
constexpr uint32_t kPauseAfterFarewellMs = 1000;
}

void StartRequestSession() {
  WriteFarewellArt();
  DoorSession.DoorName = std::string(kDoorTitle);
  AskAnsi();
  DoorClrScr();
  RequestSession.RequestLog.Open();
  ShowTitle();
  DoorClrScr();
  // Once per run, that is once per caller: one header however many areas.
  RequestSession.HeaderWritten = false;
}

void BrowseOneArea() {
  DoorClrScr();
  DrawAreaMenu();
  ChooseArea();
  for (;;) {
    ShowListingPage();
    FlagPrompt();
    if (std::toupper(RequestSession.PromptKey) == 'X') break;
    if (RequestSession.ListingFile.Eof()) break;
  }
  platform::CheckIo(RequestSession.ListingFile.Close(), RequestSession.ListingFile.Name());
}

void RunRequestSession() {
  DoorStart();
  StartRequestSession();
  for (;;) BrowseOneArea();
}

// The request log is neither written nor closed here: every request was
// flushed as it was typed, and the block gets no closing line, so the log
// reads the same whichever way the session ended.
void EndSession() {
  ShowFarewell();
  platform::DelayMs(kPauseAfterFarewellMs);
  DoorClrScr();
  platform::CheckIo(platform::DosDelete(kFarewellArtDeleteName), kFarewellArtDeleteName);
  platform::ProgramExit(0);
}
