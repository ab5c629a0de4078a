// The door application's state for the whole run, shared by the session
// flow, the area menu and the listing pager. main makes its one instance
// beside the door library's (a DoorApplication); a test makes a fresh one
// for each test. Bound as the library's state is (doorlib/bound_state.h).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "door/requestlog.h"
#include "doorlib/bound_state.h"
#include "farewell/farewell_state.h"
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

inline RequestSessionState& RequestSession() { return LibraryState<RequestSessionState>(); }

// Owns the run's RequestSession and farewell state and binds them while they live.
class DoorApplication {
 public:
  DoorApplication();
  ~DoorApplication();
  DoorApplication(const DoorApplication&) = delete;
  DoorApplication& operator=(const DoorApplication&) = delete;

 private:
  std::unique_ptr<RequestSessionState> request_session_;
  std::unique_ptr<FarewellState> farewell_;
};
