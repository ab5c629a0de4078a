// Each drop-file reader on any bytes: the first byte chooses the format (its
// place in DropFileFormats(), as the seeds of drop_file_seeds have it), the
// rest is the file. A reader either fills the session or ends the program
// with its failure; the texts it keeps stay within their 255 bytes and hold
// no control byte.
#include <algorithm>

#include "doorlib/dropfile_formats.h"
#include "doorlib/session.h"
#include "fuzz_library.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::ResetVirtualPc();
  fuzz::FreshDoorLibrary();
  const std::span<const DropFileFormat> formats = DropFileFormats();
  const DropFileFormat& format = formats[data[0] % formats.size()];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  // PCBOARD.SYS names its caller by a record of USERS: the same bytes serve as both.
  fuzz::WriteScratchFile(std::string(format.names.shown), bytes);
  fuzz::WriteScratchFile("users", bytes);
  DoorSession().DropPath = fuzz::ScratchDir() + "/";
  fuzz::ExitCodeOf(format.read);
  for (const std::string* text : {&DoorSession().UserName, &DoorSession().UserCity, &DoorSession().UserPhone,
                                  &DoorSession().FirstName, &DoorSession().NodeNumber}) {
    FUZZ_CHECK(text->size() <= kMaxText);
    // Stored, shown and printed as text: never a control byte.
    FUZZ_CHECK(std::none_of(text->begin(), text->end(), [](char c) { return (c >= 0 && c < 32) || c == 127; }));
  }
  return 0;
}
