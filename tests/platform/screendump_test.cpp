#include "platform/host/screendump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/pc/video.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class ScreenDumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetVideoModeForTest(3);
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

}  // namespace
}  // namespace platform
