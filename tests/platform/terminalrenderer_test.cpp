#include "platform/host/terminalrenderer.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string_view>
#include <utility>

namespace platform {
namespace {

// What a terminal shows after the renderer's bytes: for each cell drawn, the
// colour sequences in force when its glyph arrived (those since the last
// ESC[0m), as an independent reading of the stream rather than of its bytes.
class DrawnCells {
 public:
  void Feed(std::string_view out) {
    for (size_t i = 0; i < out.size();) i = out[i] == '\x1b' ? Sequence(out, i) : Glyph(out, i);
  }
  std::string ColoursAt(int column, int row) const {
    const auto cell = colours_.find({row, column});
    return cell == colours_.end() ? "never drawn" : cell->second;
  }

 private:
  size_t Sequence(std::string_view out, size_t at) {
    const size_t end = out.find_first_of("HJmlh", at + 2);
    const std::string_view params = out.substr(at + 2, end - at - 2);
    switch (out[end]) {
      case 'H': MoveTo(params); break;
      case 'J': colours_.clear(); break;
      case 'm': current_ = params == "0" ? "" : current_ + std::string(params) + ";"; break;
      default: break;  // the cursor shown or hidden
    }
    return end + 1;
  }
  void MoveTo(std::string_view params) {
    const size_t semicolon = params.find(';');
    row_ = semicolon == std::string_view::npos ? 1 : std::stoi(std::string(params.substr(0, semicolon)));
    column_ = semicolon == std::string_view::npos ? 1 : std::stoi(std::string(params.substr(semicolon + 1)));
  }
  size_t Glyph(std::string_view out, size_t at) {
    colours_[{row_, column_++}] = current_;
    size_t next = at + 1;
    while (next < out.size() && (static_cast<uint8_t>(out[next]) & 0xC0) == 0x80) ++next;  // UTF-8 continuation
    return next;
  }

  std::map<std::pair<int, int>, std::string> colours_;
  std::string current_;
  int row_ = 1;
  int column_ = 1;
};

class RendererTest : public ::testing::Test {
 protected:
  RendererTest() {
    for (int i = 0; i < kVideoBytes; i += 2) {
      video[i] = ' ';
      video[i + 1] = 0x07;
    }
  }
  void Put(int column, int row, uint8_t glyph, uint8_t attribute = 0x07) {
    video[(row - 1) * 160 + (column - 1) * 2] = glyph;
    video[(row - 1) * 160 + (column - 1) * 2 + 1] = attribute;
  }
  std::string Render(CursorState cursor = {}) {
    std::string out;
    renderer.Render(video.data(), cursor, out);
    return out;
  }

  std::array<uint8_t, kVideoBytes> video{};
  TerminalRenderer renderer{TerminalCaps::Ansi()};
};

TEST_F(RendererTest, FirstRenderClearsAndDrawsEveryCell) {
  Put(1, 1, 0x01);
  const std::string out = Render();
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_NE(out.find("\x1b[1;1H\x1b[0m\x1b[37m\x1b[40m☺ "), std::string::npos);
  EXPECT_NE(out.find("\x1b[25;1H"), std::string::npos);
}

TEST_F(RendererTest, SendsOnlyTheCellsThatChanged) {
  Render();
  EXPECT_EQ(Render(), "") << "nothing changed, nothing sent";
  Put(10, 5, 0xFE, 0x1E);
  Put(11, 5, 'x', 0x1E);
  Put(80, 25, 'z');
  EXPECT_EQ(Render(),
            "\x1b[?25l"
            "\x1b[5;10H\x1b[0m\x1b[93m\x1b[44m■x"
            "\x1b[25;80H\x1b[0m\x1b[37m\x1b[40mz"
            "\x1b[1;1H\x1b[?25h");
}

TEST_F(RendererTest, AttributesMapPcColoursBrightAndBlink) {
  Render();
  Put(1, 1, 'a', 0x0C);  // light red on black
  Put(2, 1, 'b', 0xF1);  // blue on light grey, blinking
  EXPECT_EQ(Render({3, 1, true}), "\x1b[?25l\x1b[0m\x1b[91m\x1b[40ma\x1b[0m\x1b[5m\x1b[34m\x1b[47mb\x1b[?25h");
}

TEST_F(RendererTest, CursorFollowsPositionAndShape) {
  Render();
  EXPECT_EQ(Render(CursorFromShape({5, 24}, 0x0607)), "\x1b[24;5H");
  EXPECT_EQ(Render(CursorFromShape({5, 24}, 0x2000)), "\x1b[?25l");
  EXPECT_EQ(Render(CursorFromShape({6, 24}, 0x2000)), "") << "a hidden cursor is not moved";
  EXPECT_EQ(Render(CursorFromShape({6, 24}, 0x0607)), "\x1b[24;6H\x1b[?25h");
}

TEST_F(RendererTest, InvalidateRepaintsEverything) {
  Render();
  renderer.Invalidate();
  const std::string out = Render();
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_GE(out.size(), 2000u);
}

TEST_F(RendererTest, ARepaintDrawsEveryCellInItsOwnColours) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) Put(column, row, 'y', 0x1E);  // yellow on blue
  }
  Render();
  for (const bool resized : {false, true}) {
    if (resized) {
      renderer.SetTerminalSize(30, 100);
    } else {
      renderer.Invalidate();
    }
    DrawnCells terminal;
    terminal.Feed(Render());
    for (const auto& [column, row] : {std::pair{1, 1}, {80, 1}, {40, 12}, {1, 25}, {80, 25}}) {
      EXPECT_EQ(terminal.ColoursAt(column, row), "93;44;")
          << column << "," << row << (resized ? " after a resize" : "");
    }
  }
}

TEST(ScreenLayoutTest, StatusRowsStayLastAndListingRowsGiveWayBeforeThePromptsAndChat) {
  const struct {
    int rows, columns, cursor_row;
    int row19, row20, row21, row22, row23, row24, row25;  // terminal rows, 0 when hidden
    const char* hidden;
  } cases[] = {
      {25, 80, 0, 19, 20, 21, 22, 23, 24, 25, ""},
      {24, 80, 0, 19, 0, 20, 21, 22, 23, 24, "row 20"},
      {24, 80, 23, 19, 0, 20, 21, 22, 23, 24, "row 20"},
      {20, 60, 22, 0, 0, 16, 17, 18, 19, 20, "rows 16-20 and columns 61-80"},
      {20, 60, 0, 0, 0, 16, 17, 18, 19, 20, "rows 16-20 and columns 61-80"},
      {30, 100, 0, 19, 20, 21, 22, 23, 24, 25, ""},
      {25, 79, 0, 19, 20, 21, 22, 23, 24, 25, "column 80"},
      // The cursor's row is kept: the next row in line gives way for it.
      {24, 80, 20, 0, 19, 20, 21, 22, 23, 24, "row 19"},
      {20, 60, 19, 15, 0, 16, 17, 18, 19, 20, "rows 15-18, row 20 and columns 61-80"},
      {5, 80, 0, 0, 0, 1, 2, 3, 4, 5, "rows 1-20"},
      {2, 80, 22, 0, 0, 0, 0, 0, 1, 2, "rows 1-23"},
      {1, 80, 0, 0, 0, 0, 0, 0, 0, 1, "rows 1-24"},
  };
  for (const auto& c : cases) {
    const ScreenLayout layout(c.rows, c.columns, c.cursor_row);
    const std::string size =
        std::to_string(c.columns) + "x" + std::to_string(c.rows) + " cursor on row " + std::to_string(c.cursor_row);
    EXPECT_EQ(layout.TerminalRow(1), c.rows >= 20 ? 1 : 0) << size;
    EXPECT_EQ(layout.TerminalRow(19), c.row19) << size;
    EXPECT_EQ(layout.TerminalRow(20), c.row20) << size;
    EXPECT_EQ(layout.TerminalRow(21), c.row21) << size;
    EXPECT_EQ(layout.TerminalRow(22), c.row22) << size;
    EXPECT_EQ(layout.TerminalRow(23), c.row23) << size;
    EXPECT_EQ(layout.TerminalRow(24), c.row24) << size;
    EXPECT_EQ(layout.TerminalRow(25), c.row25) << size;
    EXPECT_EQ(layout.Hidden(), c.hidden) << size;
  }
}

TEST_F(RendererTest, SmallTerminalDrawsStatusRowsLastAndCutsHiddenCells) {
  renderer.SetTerminalSize(24, 79);
  Render({1, 1, true});
  Put(1, 20, 'h');
  Put(80, 5, 'c');
  Put(1, 25, 's');
  Put(2, 22, 'p');
  Put(1, 23, 't');
  EXPECT_EQ(Render({2, 25, true}),
            "\x1b[?25l"
            "\x1b[21;2Hp"
            "\x1b[22;1Ht"
            "\x1b[24;1Hs"
            "\x1b[?25h")
      << "row 20 and column 80 are not drawn; the cursor on row 25 shows on row 24";
}

TEST_F(RendererTest, ACursorOnAHiddenRowBringsItsRowOnTheTerminal) {
  renderer.SetTerminalSize(24, 80);
  Render({1, 22, true});
  Put(1, 20, 'h');
  Put(1, 19, 'g');
  const std::string out = Render({2, 20, true});
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "the new rows repaint the screen";
  EXPECT_NE(out.find("\x1b[19;1Hh"), std::string::npos) << "row 20 on terminal row 19";
  EXPECT_EQ(out.find('g'), std::string::npos) << "row 19 gave way";
  EXPECT_TRUE(out.ends_with("\x1b[19;2H\x1b[?25h")) << "the cursor on its row";
  EXPECT_EQ(renderer.layout().Hidden(), "row 19");
  EXPECT_EQ(Render({3, 20, true}), "\x1b[19;3H") << "the same rows: no repaint";
}

TEST_F(RendererTest, ANewLayoutRepaintsTheWholeScreen) {
  Render();
  renderer.SetTerminalSize(30, 100);
  const std::string out = Render();
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_NE(out.find("\x1b[25;1H"), std::string::npos);
}

}  // namespace
}  // namespace platform
