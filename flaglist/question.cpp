// Asking whether the log goes to the screen or the printer.
#include "flaglist/question.h"

#include <cstdint>
#include <string_view>

#include "flaglist/local_screen.h"
#include "platform/pc/video.h"

namespace {

struct QuestionPiece {
  std::string_view text;
  platform::PcColour colour;
};

using enum platform::PcColour;
constexpr QuestionPiece kQuestion[] = {
    {"<", kLightCyan}, {"S", kLightGreen}, {">", kLightCyan}, {"creen", kLightMagenta},  {" or ", kWhite},
    {"<", kLightCyan}, {"P", kLightGreen}, {">", kLightCyan}, {"rinter", kLightMagenta}, {" ?:", kWhite},
};

constexpr int kQuestionColumn = 29;
constexpr int kQuestionRow = 10;

ListingChoice ChoiceForKey(uint8_t key) {
  switch (key) {
    case 'S':
    case 's': return ListingChoice::kScreen;
    case 'P':
    case 'p': return ListingChoice::kPrinter;
    default: return ListingChoice::kNone;
  }
}

}  // namespace

ListingChoice AskForListing() {
  platform::ClrScr();
  platform::GotoXY(kQuestionColumn, kQuestionRow);
  for (const QuestionPiece& piece : kQuestion) WriteInColour(piece.text, piece.colour);
  SetForeground(kLightCyan);
  return ChoiceForKey(WaitForKeystroke());
}
