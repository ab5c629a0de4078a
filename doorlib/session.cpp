// The helpers start-up and the drop-file readers share: upper case,
// printable text, whether a file exists, the start-up failure.
#include "doorlib/session.h"

#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/program.h"
#include "platform/host/console.h"
#include "platform/host/doorlog.h"
#include "platform/pc/cp437.h"
#include "platform/pc/video.h"

std::string UpperStr(std::string_view text) {
  std::string upper(text);
  for (char& byte : upper) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  return upper;
}

std::string PrintableText(std::string_view text) {
  std::string printable(text);
  for (char& byte : printable) {
    if (!platform::Cp437PrintableOnInput(static_cast<uint8_t>(byte))) byte = '?';
  }
  return printable;
}

bool FileExists(std::string_view name) {
  if (name.empty()) return false;
  platform::TextFile file;
  if (file.Reset(name) != platform::kDosOk) return false;
  file.Close();
  return true;
}

void DoorStartupFailure(std::string_view message) {
  if (DoorSession().CheckOnly) throw StartupFailureFound{std::string(message)};
  platform::WriteText("\x07\x07");
  platform::WriteTextLn(message);
  platform::ConsoleFailureLine(message);
  platform::DoorLogFailure(message);
  platform::NoteEndReason("start-up failure");
  platform::ProgramExit(0);
}
