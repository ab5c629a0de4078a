// Drawing the title screen and waiting for the key that leaves it.
#include "door/title_screen.h"

#include <array>
#include <string>

#include "door/screen_pieces.h"
#include "doorlib/input.h"
#include "doorlib/output.h"
#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/program.h"
#include "platform/host/doorlog.h"

namespace {

using platform::PcColour;

constexpr int16_t kBoxColumn = 6;
constexpr int16_t kBoxTopRow = 10;
constexpr int16_t kBoxBottomRow = 16;
constexpr int16_t kHeadingColumn = 7;
constexpr int kHeadingLines = 5;
constexpr int kHeadingSwitchLine = 7;

const std::string kTitleBar = [] {
  std::string bar = "\xDB";
  bar.append(15, '\x1F').append(" F I L E   R E Q U E S T S ").append(14, '\x1F').push_back('\xDB');
  return bar;
}();
const std::string kBoxBlankRow(72, ' ');

constexpr std::array<std::string_view, 5> kBuiltInLines{{
    " This Door is designed for the Purpose of Pooling efforts in obtaining  ",
    " Files from out of town bbs's, Please make sure that you use common     ",
    " sense when ordering files from this list, SOME bbs's these files are   ",
    " on, may be long distance. Not all requests will be filled, only if the ",
    " file looks worthwhile to the sysop will these requests be filled.      ",
}};

void DrawTitleBlock() {
  DoorSetColor(PcColour::kYellow, PcColour::kBlue);
  WriteAt(12, 2, kTitleBar);
  WriteAt(37, 4, "VORTHANEX");
  WriteAt(38, 5, "VER 1.0");
  WriteAt(34, 8, "by Quennebrakkel");
}

void DrawBlankBoxRow(int16_t row) { WriteAt(kBoxColumn, row, kBoxBlankRow); }

void DrawBuiltInBox() {
  DrawBlankBoxRow(kBoxTopRow);
  for (std::size_t i = 0; i < kBuiltInLines.size(); ++i) {
    WriteAt(kBoxColumn, static_cast<int16_t>(kBoxTopRow + 1 + i), kBuiltInLines[i]);
  }
  DrawBlankBoxRow(kBoxBottomRow);
}

// The sysop's own lines go out as they stand, ANSI sequences included. A
// heading file that cannot be opened is the sysop's to mend: the caller gets
// the built-in text, DOOR_LOG the cause, and nobody is thrown out for it.
void DrawHeadingBox() {
  platform::TextFile heading;
  if (const int error = heading.Reset(kHeadingFileName); error != platform::kDosOk) {
    platform::DoorLogFailure(std::string(kHeadingFileName) + " cannot be shown: " +
                             std::string(platform::DosErrorText(error)) + "; the built-in title text is shown");
    DrawBuiltInBox();
    return;
  }
  for (int16_t row = kBoxTopRow; row <= kBoxBottomRow; ++row) DrawBlankBoxRow(row);
  for (int i = 0; i < kHeadingLines; ++i) {
    std::string line;  // a line the file lacks shows empty
    if (!heading.Eof()) platform::CheckIo(heading.ReadLn(line), kHeadingFileName);
    WriteAt(kHeadingColumn, static_cast<int16_t>(kBoxTopRow + i), line);
  }
  platform::CheckIo(heading.Close(), kHeadingFileName);
}

void DrawKeyLine() {
  DoorSetColor(PcColour::kWhite, PcColour::kLightBlue);
  WriteAt(25, 21, "     Strike Any Key When ready!     ");
}

void ParkCursorOnTitleBar() {
  DoorSetColor(PcColour::kYellow, PcColour::kMagenta);
  WriteAt(12, 2, "\xDB");
  DoorGotoXY(12, 2);
}

}  // namespace

std::string ReadConfigLine7() {
  const std::string config_name = platform::ParamStr(1);
  platform::TextFile config;
  platform::CheckIo(config.Reset(config_name), config_name);
  for (int line = 1; line < kHeadingSwitchLine; ++line) {
    if (!config.Eof()) platform::CheckIo(config.SkipLn(), config_name);
  }
  std::string line7;  // a file of fewer than seven lines gives an empty line 7
  if (!config.Eof()) platform::CheckIo(config.ReadLn(line7), config_name);
  platform::CheckIo(config.Close(), config_name);
  return line7;
}

bool HeadingSwitchOn(std::string_view line7) {
  return line7 == "y" || line7 == "Y" || line7 == "YES" || line7 == "yes";
}

void ShowTitle() {
  const bool heading_on = HeadingSwitchOn(ReadConfigLine7());
  DoorSetColor(PcColour::kLightCyan, PcColour::kMagenta);
  DoorClrScr();
  DrawTitleBlock();
  DoorSetColor(PcColour::kYellow, PcColour::kBlue);
  if (heading_on) {
    DrawHeadingBox();
  } else {
    DrawBuiltInBox();
  }
  DrawKeyLine();
  ParkCursorOnTitleBar();
  DoorReadKey();
  DoorSetColor(PcColour::kLightCyan, PcColour::kBlack);
}
