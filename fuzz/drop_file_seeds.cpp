// Seeds for the drop_files target: every fixture under the given directory
// whose name is a format's file name (in any letter case), behind the byte
// that picks that format.
//   drop_file_seeds FIXTURES_DIR CORPUS_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "doorlib/dropfile_formats.h"
#include "doorlib/session.h"

namespace {

namespace fs = std::filesystem;

void WriteSeed(const fs::path& corpus, std::size_t format_index, const fs::path& fixture) {
  std::ifstream in(fixture, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string seed_name = "seed_" + fixture.parent_path().filename().string() + "_" + fixture.filename().string();
  std::ofstream out(corpus / seed_name, std::ios::binary | std::ios::trunc);
  out.put(static_cast<char>(format_index));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: drop_file_seeds FIXTURES_DIR CORPUS_DIR\n");
    return 2;
  }
  const fs::path fixtures = argv[1], corpus = argv[2];
  fs::create_directories(corpus);
  const auto formats = DropFileFormats();
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fixtures)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = UpperStr(entry.path().filename().string());
    for (std::size_t i = 0; i < formats.size(); ++i) {
      if (name == formats[i].names.shown) WriteSeed(corpus, i, entry.path());
    }
  }
  return 0;
}
