// The virtual PC every unit test runs on: each test has a fresh
// platform::Machine (support/fresh_machine.h); on it the clock stands at
// 12:00:00.00 and moves only when the program waits, the keyboard plays a
// script, and ProgramExit throws platform::ProgramEnded instead of ending the
// test program. A scratch directory on the host disk is made on
// first use and removed after the test.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/dos/dosnames.h"
#include "platform/dos/program.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/video.h"
#include "support/fresh_machine.h"
#include "support/keyboard_script.h"
#include "support/machine_controls.h"
#include "support/virtual_clock.h"

class VirtualPcTest : public ::testing::Test {
 protected:
  void SetUp() override { StartPc(); }

  // The PC as just started, part way through a test (each case of a table
  // on a machine of its own).
  void RestartPc() {
    test_support::RestartMachine();
    StartPc();
  }

  void TearDown() override {
    test_support::ClearScriptedKeys();
    if (!scratch_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(scratch_, ignored);
      scratch_.clear();
    }
  }

  static void StartPc() {
    test_support::ThrowOnExit(true);
    test_support::UseVirtualClock({12, 0, 0, 0});
    test_support::ClearScriptedKeys();
  }

  // The command line as the program sees it: ParamStr(0) first.
  static void SetCommandLine(std::initializer_list<std::string> args) { test_support::SetCommandLine(args); }

  // A fresh directory for this test's files, as a host path without a trailing slash.
  const std::string& ScratchDir() {
    if (scratch_.empty()) {
      std::string pattern = (std::filesystem::temp_directory_path() / "vpc-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
      scratch_ = pattern;
    }
    return scratch_;
  }

  // Writes bytes (CP437, exactly as given) to a file in the scratch directory; gives its host path.
  std::string WriteScratchFile(std::string_view name, std::string_view bytes) {
    std::string path = ScratchDir() + "/" + std::string(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // The whole content of a host file, or "" when it cannot be read.
  static std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string scratch_;
};
