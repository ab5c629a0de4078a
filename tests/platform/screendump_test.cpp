#include "platform/host/screendump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/pc/video.h"
#include "support/machine_controls.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class ScreenDumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::SetVideoMode(3);
    dir_ = fs::temp_directory_path() / ("screendump-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    ::unsetenv("DOOR_SCREEN_DUMP");
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(ScreenDumpTest, WritesTheWholeVideoMemoryAndLeavesNoTemporaryFile) {
  const fs::path dump = dir_ / "screen.bin";
  ::setenv("DOOR_SCREEN_DUMP", dump.c_str(), 1);
  SetTextAttr(0x4E);
  WriteText("\xfe dump");
  WriteScreenDump();
  WriteText(" again");
  WriteScreenDump();
  std::ifstream in(dump, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), std::size_t(kVideoBytes));
  EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(VideoMemory()), kVideoBytes));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(ScreenDumpTest, DoesNothingWithoutTheVariableOrWithAnUnwritablePath) {
  ::unsetenv("DOOR_SCREEN_DUMP");
  WriteScreenDump();
  ::setenv("DOOR_SCREEN_DUMP", (dir_ / "missing" / "screen.bin").c_str(), 1);
  WriteScreenDump();
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(ScreenDumpTest, IsPrivateAndNeverWrittenThroughALinkAtEitherName) {
  const fs::path dump = dir_ / "screen.bin";
  ::setenv("DOOR_SCREEN_DUMP", dump.c_str(), 1);
  WriteScreenDump();
  EXPECT_EQ(fs::status(dump).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // The scratch file's old name, planted in advance, and a link at the dump's own name.
  std::ofstream(dir_ / "target") << "the sysop's file";
  fs::create_symlink(dir_ / "target", dir_ / ("screen.bin.tmp" + std::to_string(::getpid())));
  fs::remove(dump);
  fs::create_symlink(dir_ / "target", dump);
  WriteScreenDump();
  EXPECT_TRUE(fs::is_symlink(dump));
  std::ifstream in(dir_ / "target");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "the sysop's file");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3) << "no scratch file left";
}

}  // namespace
}  // namespace platform
