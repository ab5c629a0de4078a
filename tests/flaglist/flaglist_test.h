// The flaglist fixture: a virtual PC whose current directory is a scratch
// directory holding the request log, with LPT1 printing into a file there.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/host/printer.h"
#include "support/virtual_pc.h"

class FlaglistTest : public VirtualPcTest {
 protected:
  void SetUp() override {
    VirtualPcTest::SetUp();
    char* previous = getcwd(nullptr, 0);
    previous_dir_ = previous;
    free(previous);
    ASSERT_EQ(chdir(ScratchDir().c_str()), 0);
    SetPrinter(ScratchDir() + "/paper.prn");
  }

  void TearDown() override {
    unsetenv("DOOR_LPT1");
    if (chdir(previous_dir_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << previous_dir_;
    VirtualPcTest::TearDown();
  }

  static void SetPrinter(const std::string& destination) { setenv("DOOR_LPT1", destination.c_str(), 1); }

  void WriteLog(std::string_view bytes) { WriteScratchFile("flagged.dat", bytes); }
  std::string Log() { return ReadHostFile(ScratchDir() + "/flagged.dat"); }
  std::string Archive() { return ReadHostFile(ScratchDir() + "/flagged.bak"); }
  std::string Paper() { return ReadHostFile(ScratchDir() + "/paper.prn"); }
  bool Exists(std::string_view name) { return access((ScratchDir() + "/" + std::string(name)).c_str(), F_OK) == 0; }

  // Runs a callable that may end the program: its exit code, or 0 when it returned.
  template <typename Body>
  static int ExitCodeOf(Body body) {
    try {
      body();
      return 0;
    } catch (const platform::ProgramEnded& end) {
      return end.code;
    }
  }

  // Row r of the screen (1-based) as its 80 bytes.
  static std::string ScreenRow(int row) {
    std::string text;
    const uint8_t* cells = platform::VideoMemory() + (row - 1) * 160;
    for (int c = 0; c < 80; ++c) text += static_cast<char>(cells[c * 2]);
    return text;
  }
  static std::string ScreenRowText(int row) {
    std::string text = ScreenRow(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  static uint8_t AttrAt(int column, int row) { return platform::VideoMemory()[(row - 1) * 160 + (column - 1) * 2 + 1]; }

 private:
  std::string previous_dir_;
};

inline constexpr std::string_view kPreambleBytes =
    "\r\n"
    "          Files That Have Been Flagged For Downloading From other BBS's:\r\n"
    "\r\n"
    "-----------------------------------------------------------------------------\r\n"
    "\r\n";
