// The area list: reading always ends, every field keeps to one line of at
// most 255 bytes, and no more areas are read than the list has lines.
#include "door/area_list.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetVirtualPc();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::WriteScratchFile("view.lst", bytes);
  platform::TextFile list;
  FUZZ_CHECK(list.Reset(path) == 0);
  size_t areas = 0;
  fuzz::ExitCodeOf([&] {
    AreaLine area;
    while (ReadAreaLine(list, area)) {
      FUZZ_CHECK(++areas <= size);
      for (const std::string* field : {&area.menu_label, &area.log_label, &area.listing_name}) {
        FUZZ_CHECK(field->size() <= platform::kMaxTextLine);
        FUZZ_CHECK(field->find_first_of("\r\n") == std::string::npos);
      }
    }
  });
  list.Close();
  return 0;
}
