// The configuration reader on any bytes, with the sample board's drop file
// beside it: it reads the file or ends with its start-up failure.
#include "doorlib/doorconfig.h"
#include "doorlib/session.h"
#include "fuzz_library.h"
#include "fuzz_support.h"
#include "support/machine_controls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetVirtualPc();
  fuzz::FreshDoorLibrary();
  const std::string path =
      fuzz::WriteScratchFile("door.cfg", std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::WriteScratchFile("door.sys", "COM0:\r\n0\r\n8\r\n1\r\nN\r\nY\r\nY\r\nY\r\nAnn Smith\r\n");
  test_support::SetCommandLine({"vorthanex", path});
  fuzz::ExitCodeOf(DoorReadConfig);
  FUZZ_CHECK(DoorSession().BbsName.size() <= kMaxText);
  FUZZ_CHECK(DoorSession().DropPath.size() <= kMaxText + 1);
  return 0;
}
