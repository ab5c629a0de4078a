// The door's run from start-up to the farewell: the order of its screens and the
// caller's loop through the menu and the listings.
#include "door/session_flow.h"

#include <cctype>
#include <string>

#include "door/area_menu.h"
#include "door/listing_pager.h"
#include "door/request_session.h"
#include "door/title_screen.h"
#include "doorlib/doorstart.h"
#include "doorlib/output.h"
#include "doorlib/session.h"
#include "farewell/ansi_prompt.h"
#include "farewell/farewell_art.h"
#include "farewell/farewell_screen.h"
#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/dosnames.h"
#include "platform/dos/program.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"

namespace {
constexpr uint32_t kPauseAfterFarewellMs = 1000;
}

// The art is written for this session alone and removed at every end of the
// program (the Q end deletes it itself): a file left in a directory all nodes
// share would be litter, and every session writes it afresh anyway.
void StartRequestSession() {
  WriteFarewellArt();
  platform::InstallExitHandler(RemoveFarewellArt);
  DoorSession().DoorName = std::string(kDoorTitle);
  AskAnsi();
  DoorClrScr();
  RequestSession().RequestLog.Open();
  ShowTitle();
  DoorClrScr();
  // Once per run, that is once per caller: the first request gets a header,
  // and later ones only when they come from another area.
  RequestSession().HeaderWritten = false;
}

void BrowseOneArea() {
  DoorClrScr();
  DrawAreaMenu();
  if (ChooseArea() == AreaChoice::kQuit) EndSession();
  for (;;) {
    ShowListingPage();
    if (std::toupper(FlagPrompt()) == 'X') break;
    if (RequestSession().ListingFile.Eof()) break;
  }
  platform::CheckIo(RequestSession().ListingFile.Close(), RequestSession().ListingFile.Name());
}

// The farewell art is written in the door directory at the session's start:
// a directory the door cannot write is found before a caller is waited for
// or shown anything, not after the caller has connected.
// A directory at the art's name is the same mistake: the art cannot replace it.
void RequireWritableDoorDirectory() {
  if (!platform::DosDirectoryWritable(".")) {
    platform::CheckIo(platform::kDosAccessDenied, "the door directory " + platform::CurrentDirectory() +
                                                      " must be writable (the farewell art " +
                                                      std::string(kFarewellArtName) + " is written there)");
  }
  if (platform::DosNameIsDirectory(kFarewellArtName)) {
    platform::CheckIo(platform::kDosAccessDenied, std::string(kFarewellArtName) + " in the door directory " +
                                                      platform::CurrentDirectory() +
                                                      " is a directory: the farewell art is written at that name");
  }
}

void RunRequestSession() {
  DoorStart(RequireWritableDoorDirectory);
  StartRequestSession();
  for (;;) BrowseOneArea();
}

// The request log is neither written nor closed here: every request was
// flushed as it was typed, and the block gets no closing line, so the log
// reads the same whichever way the session ended.
//
// Nodes of one board share the art file's name: the session deletes its own
// art, and another node's at the name, or none, is no failure.
void EndSession() {
  ShowFarewell();
  platform::DelayMs(kPauseAfterFarewellMs);
  DoorClrScr();
  platform::CheckIo(DeleteOwnFarewellArt(kFarewellArtDeleteName), kFarewellArtDeleteName);
  platform::ProgramExit(0);
}
