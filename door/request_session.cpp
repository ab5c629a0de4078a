// Binding the door application's one RequestSession for the run.
#include "door/request_session.h"

DoorApplication::DoorApplication() : request_session_(std::make_unique<RequestSessionState>()) {
  BindLibraryState(request_session_.get());
}

DoorApplication::~DoorApplication() { BindLibraryState<RequestSessionState>(nullptr); }
