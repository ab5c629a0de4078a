// The door library's test fixture: a virtual PC (clock at 12:00:00, scripted
// keyboard, blank video memory, ProgramExit throwing) and readers of the
// screen. The library's state comes fresh with each test's DoorLibrary, as
// the platform's with its Machine (support/doorlib/fresh_library.cpp).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include <functional>
#include <string>

#include "doorlib/ansilocal.h"
#include "doorlib/input.h"
#include "doorlib/serial.h"
#include "doorlib/session.h"
#include "doorlib/statusline.h"
#include "doorlib/textwindow.h"
#include "platform/dos/program.h"
#include "platform/pc/video.h"
#include "support/virtual_pc.h"

class DoorlibTest : public VirtualPcTest {
 protected:
  void TearDown() override {
    if (!directory_before_.empty()) {
      EXPECT_EQ(chdir(directory_before_.c_str()), 0);
    }
    VirtualPcTest::TearDown();
  }

  // Makes the scratch directory the door's current directory until the test ends.
  void EnterScratchDirectory() {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    directory_before_ = cwd;
    ASSERT_EQ(chdir(ScratchDir().c_str()), 0);
  }

  // The application's window, as DoorStart leaves it.
  static void UseApplicationWindow() { platform::Window(1, 1, platform::kScreenColumns, kApplicationBottomRow); }

  static const uint8_t* Cell(int column, int row) {
    return platform::VideoMemory() + (row - 1) * platform::kScreenColumns * 2 + (column - 1) * 2;
  }
  static std::string ScreenText(int column, int row, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(Cell(column + i, row)[0]);
    return text;
  }
  static std::string RowText(int row) {
    std::string text = ScreenText(1, row, platform::kScreenColumns);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  static uint8_t AttributeAt(int column, int row) { return Cell(column, row)[1]; }

  // Runs what must end the program; gives its exit code, or -1 when it returned.
  static int ExitCodeOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const platform::ProgramEnded& ended) {
      return ended.code;
    }
    return -1;
  }

 private:
  std::string directory_before_;
};
