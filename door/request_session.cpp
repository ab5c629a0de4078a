// Binding the door application's one RequestSession for the run.
#include "door/request_session.h"

DoorApplication::DoorApplication()
    : request_session_(std::make_unique<RequestSessionState>()), farewell_(std::make_unique<FarewellState>()) {
  BindLibraryState(request_session_.get());
  BindLibraryState(farewell_.get());
}

DoorApplication::~DoorApplication() {
  BindLibraryState<FarewellState>(nullptr);
  BindLibraryState<RequestSessionState>(nullptr);
}
