// A table's next case on one state as just made: the bound instance of a
// library (or door) state destroyed and made anew in place, the rest of the
// test's state kept.
#pragma once
#include <memory>

#include "doorlib/bound_state.h"

namespace test_support {

template <typename State>
void RenewLibraryState() {
  State& state = LibraryState<State>();
  std::destroy_at(&state);
  std::construct_at(&state);
}

}  // namespace test_support
