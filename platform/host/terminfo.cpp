// terminfo through ncurses' low-level interface only: setupterm/tigetstr/tiparm.
// ncurses' screen management (initscr) is never used; it would fight the
// console's own line mode and renderer.
#include "platform/host/terminfo.h"

#include <term.h>

#include <string>

#include "platform/host/terminfo_state.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine_state.h"

namespace platform {
namespace {

TerminfoState& State() { return MachineState<TerminfoState>(); }

// A string capability, empty when the entry lacks it.
std::string Capability(const char* name) {
  if (!State().loaded) return {};
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

std::string Expanded(const std::string& capability, int parameter) {
  const char* value = tiparm(capability.c_str(), parameter);
  return value != nullptr ? value : "";
}

std::string TerminfoMove(int row, int column) {
  const uint32_t place = (static_cast<uint32_t>(row) << 16) | static_cast<uint16_t>(column);
  auto [entry, added] = State().moves.try_emplace(place);
  if (added) {
    const char* value = tiparm(State().cup_template.c_str(), row - 1, column - 1);
    entry->second = value != nullptr ? value : AnsiMove(row, column);
  }
  return entry->second;
}

void Override(std::string& target, const char* name) {
  std::string value = Capability(name);
  if (!value.empty()) target = std::move(value);
}

void TakeColours(TerminalCaps& caps) {
  const std::string setaf = Capability("setaf");
  const std::string setab = Capability("setab");
  if (setaf.empty() || setab.empty()) return;
  const int colours = tigetnum("colors");
  const std::string bold = Capability("bold");
  for (int pc = 0; pc < 8; ++pc) {
    caps.foreground[pc] = Expanded(setaf, kPcToAnsiColour[pc]);
    caps.background[pc] = Expanded(setab, kPcToAnsiColour[pc]);
    // Bright foregrounds: colours 8-15 where the terminal has them, bold otherwise.
    caps.foreground[pc + 8] = colours >= 16 ? Expanded(setaf, kPcToAnsiColour[pc] + 8) : bold + caps.foreground[pc];
  }
}

}  // namespace

bool LoadTerminfo(int fd) {
  int error = 0;
  State().loaded = setupterm(nullptr, fd, &error) == 0;  // OK: the entry was found
  return State().loaded;
}

TerminalCaps TerminfoCaps() {
  TerminalCaps caps = TerminalCaps::Ansi();
  if (!State().loaded) return caps;
  Override(caps.reset, "sgr0");
  Override(caps.blink, "blink");
  Override(caps.hide_cursor, "civis");
  Override(caps.show_cursor, "cnorm");
  Override(caps.clear_all, "clear");
  Override(caps.clear_to_end, "ed");
  TakeColours(caps);
  State().cup_template = Capability("cup");
  State().moves.clear();
  if (!State().cup_template.empty()) caps.move = TerminfoMove;
  return caps;
}

std::vector<KeySequence> TerminfoKeySequences() {
  using namespace scan;
  struct Named {
    const char* name;
    uint8_t scan_code;
  };
  static constexpr Named kKeys[] = {
      {"kf1", kF1},     {"kf2", kF2},     {"kf3", kF3},      {"kf4", kF4},    {"kf5", kF5},
      {"kf6", kF6},     {"kf7", kF7},     {"kf8", kF8},      {"kf9", kF9},    {"kf10", kF10},
      {"khome", kHome}, {"kend", kEnd},   {"kpp", kPgUp},    {"knp", kPgDn},  {"kcuu1", kUp},
      {"kcud1", kDown}, {"kcub1", kLeft}, {"kcuf1", kRight}, {"kich1", kIns}, {"kdch1", kDel},
  };
  std::vector<KeySequence> sequences;
  for (const Named& key : kKeys) {
    std::string bytes = Capability(key.name);
    if (bytes.size() > 1 && bytes[0] == '\x1b') sequences.push_back({std::move(bytes), key.scan_code});
  }
  return sequences;
}

}  // namespace platform
