// Asking a caller whose drop file said no ANSI whether to turn it on.
#include "farewell/ansi_prompt.h"

#include <array>
#include <string_view>

#include "doorlib/input.h"
#include "doorlib/output.h"
#include "doorlib/session.h"
#include "platform/dos/program.h"

namespace {

constexpr std::array<std::string_view, 10> kQuestionLines{{
    "",
    "",
    "",
    "",
    "                       This Door Uses Ansi code,",
    "                       Do You wish to Turn Ansi",
    "                       on, or exit? ",
    "",
    "",
    "                      <T>urn ansi on, <E>xit ? ",
}};

}  // namespace

void AskAnsi() {
  if (DoorSession().AnsiEnabled) return;
  for (std::string_view line : kQuestionLines) DoorWriteLn(line);
  const uint8_t key = DoorReadKey();
  if (key == 'T' || key == 't') {
    DoorSession().AnsiEnabled = true;
  } else if (key == 'E' || key == 'e') {
    platform::ProgramExit(0);
  }
}
