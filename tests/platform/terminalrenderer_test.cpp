#include "platform/terminalrenderer.h"

#include <gtest/gtest.h>

#include <array>

namespace platform {
namespace {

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
  EXPECT_EQ(Render({3, 1, true}),
            "\x1b[?25l\x1b[0m\x1b[91m\x1b[40ma\x1b[0m\x1b[5m\x1b[34m\x1b[47mb\x1b[?25h");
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

}  // namespace
}  // namespace platform
