// The door application's state for the whole run, shared by the session
// flow, the area menu and the listing pager.
#pragma once
#include <cstdint>
#include <string>

#include "door/requestlog.h"
#include "platform/dos/dosfile.h"

struct RequestSessionState {
  RequestLogFile RequestLog;
  bool HeaderWritten = false;
  int16_t AreaCount = 0;
  uint8_t ChoiceKey = 0;
  std::string AreaLabel;
  platform::TextFile ListingFile;
  uint8_t PromptKey = 0;
  std::string RequestText;
};

extern RequestSessionState RequestSession;

// Closes the files and puts every field back to its start value (tests).
void ResetRequestSession();
