// Paging an area's listing to the caller and the flag prompt's keys, with the
// request entry that logs what the caller flags.
#include "door/listing_pager.h"

#include <array>
#include <cstddef>
#include <string>

#include "door/request_session.h"
#include "door/screen_pieces.h"
#include "doorlib/input.h"
#include "doorlib/output.h"
#include "doorlib/session.h"
#include "platform/pc/escape_sequence.h"

namespace {

using platform::PcColour;

constexpr int16_t kFirstPageRow = 2;
constexpr int16_t kPastLastPageRow = 20;  // rows 2-19: 18 lines a page
constexpr int16_t kPromptRow = 22;
constexpr std::size_t kRequestKeystrokes = 13;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDelete = 127;

// A listing line is shown by position: each band is drawn at the column where
// its characters stand in the line, so the line reads as it is, coloured by column.
struct Band {
  std::size_t width;
  int16_t column;
  PcColour colour;
  bool colour_before_move;  // the order in which the moves and colours reach the caller
};
constexpr std::array<Band, 4> kBands{{
    {13, 1, PcColour::kYellow, false},
    {10, 14, PcColour::kLightGreen, false},
    {10, 24, PcColour::kLightRed, true},
    {platform::kMaxTextLine, 34, PcColour::kLightCyan, true},
}};

constexpr std::array<ColouredPiece, 4> kPageQuitPieces{{{"<", PcColour::kLightGreen},
                                                        {"Q", PcColour::kLightRed},
                                                        {">", PcColour::kLightGreen},
                                                        {"UIT NOW: ", PcColour::kLightMagenta}}};

constexpr std::array<ColouredPiece, 14> kFlagPromptPieces{{{"<", PcColour::kLightCyan},
                                                           {"F", PcColour::kLightGreen},
                                                           {">", PcColour::kLightCyan},
                                                           {"lag file,", PcColour::kLightMagenta},
                                                           {" E", PcColour::kLightMagenta},
                                                           {"<", PcColour::kLightCyan},
                                                           {"X", PcColour::kLightGreen},
                                                           {">", PcColour::kLightCyan},
                                                           {"IT ", PcColour::kLightMagenta},
                                                           {"or ", PcColour::kWhite},
                                                           {"<", PcColour::kLightCyan},
                                                           {"C", PcColour::kLightGreen},
                                                           {">", PcColour::kLightCyan},
                                                           {"ONTINUE ?:", PcColour::kLightMagenta}}};

void CheckListingIo(int error) { platform::CheckIo(error, RequestSession().ListingFile.Name()); }

// Past the end of the listing a band reads as empty; that is no failure.
std::string ReadBand(std::size_t width) {
  std::string band;
  platform::TextFile& listing = RequestSession().ListingFile;
  if (!listing.Eof()) CheckListingIo(listing.Read(band, width));
  return band;
}

void SkipRestOfLine() {
  platform::TextFile& listing = RequestSession().ListingFile;
  if (!listing.Eof()) CheckListingIo(listing.SkipLn());
}

void ShowListingLine(int16_t row) {
  for (std::size_t i = 0; i < kBands.size(); ++i) {
    const Band& band = kBands[i];
    const bool last_band = i + 1 == kBands.size();
    if (band.colour_before_move) DoorSetColor(band.colour, PcColour::kBlack);
    const std::string text = ReadBand(band.width);
    if (last_band) SkipRestOfLine();
    DoorGotoXY(band.column, row);
    if (!band.colour_before_move) DoorSetColor(band.colour, PcColour::kBlack);
    if (last_band) {
      DoorWriteLn(text);
    } else {
      DoorWrite(text);
    }
  }
}

void DrawFlagPrompt() {
  DoorGotoXY(17, kPromptRow);
  DoorWrite(std::string(53, ' '));
  DoorGotoXY(17, kPromptRow);
  WritePieces(kFlagPromptPieces);
}

// A caller's escape sequence (ESC and what follows it) is read whole and
// dropped: CSI up to its final byte, OSC and the other strings up to BEL or
// ESC \, any other ESC with the one byte after it. An Enter inside one ends the
// sequence and is the caller's Enter (a caller who pressed Esc and then typed a
// name beginning with P or X must still be able to end the request); returns
// whether it came.
// A byte that cannot stand in the sequence is dropped inside it, and ends it
// straight after an ESC.
bool SkipEscapeSequence() {
  using platform::EscapeScanner;
  EscapeScanner sequence;
  sequence.Start();
  for (;;) {
    const uint8_t key = DoorReadKey();
    if (key == kEnter) return true;
    const EscapeScanner::Place before = sequence.Where();
    const platform::SequenceStep step = sequence.Take(key);
    if (step == platform::SequenceStep::kEnd) return false;
    if (step == platform::SequenceStep::kForeign &&
        (before == EscapeScanner::Place::kAfterEscape || before == EscapeScanner::Place::kStringEscape)) {
      return false;
    }
  }
}

// Up to the Enter key or until 13 keystrokes are stored (the Enter counts as
// one). Backspace and DEL take the last character back on both screens; other
// control bytes and escape sequences are neither echoed nor stored, so the log
// and its printout never carry a caller's control codes. The request always
// ends with CR, so every request is a line of its own in the log.
void ReadRequestText() {
  std::string& request = RequestSession().RequestText;
  request.clear();
  while (request.size() < kRequestKeystrokes) {
    const uint8_t key = DoorReadKey();
    if (key == kEnter || (key == platform::kEsc && SkipEscapeSequence())) {
      request.push_back(static_cast<char>(kEnter));
      DoorWrite("\r");
      return;
    }
    if (key == kBackspace || key == kDelete) {
      if (request.empty()) continue;
      request.pop_back();
      DoorWrite("\b \b");
    } else if (key >= ' ') {
      request.push_back(static_cast<char>(key));
      DoorWrite(std::string(1, static_cast<char>(key)));
    }
  }
  request.push_back(static_cast<char>(kEnter));
}

void EnterRequest() {
  DoorGotoXY(16, kPromptRow);
  DoorWrite(std::string(51, ' '));
  DoorGotoXY(20, kPromptRow);
  DoorSetColor(PcColour::kLightCyan, PcColour::kBlack);
  DoorWrite("Enter The Name of the File: ");
  DoorSetColor(PcColour::kYellow, PcColour::kBlack);
  ReadRequestText();
  RequestSession().RequestLog.AppendRequest(DoorSession().UserName, RequestSession().AreaLabel,
                                            RequestSession().RequestText, !RequestSession().HeaderWritten);
  RequestSession().HeaderWritten = true;
}

}  // namespace

void ShowListingPage() {
  DoorSetColor(PcColour::kLightCyan, PcColour::kBlack);
  DoorClrScr();
  int16_t row = kFirstPageRow;
  do {
    ShowListingLine(row);
    ++row;
  } while (row < kPastLastPageRow && !RequestSession().ListingFile.Eof());
  DoorGotoXY(25, kPromptRow);
  DoorWrite("ENTER CHOICE, OR ");
  WritePieces(kPageQuitPieces);
}

uint8_t FlagPrompt() {
  for (;;) {
    DrawFlagPrompt();
    RequestSession().PromptKey = DoorReadKey();
    switch (RequestSession().PromptKey) {
      case 'X':
      case 'x':
      case 'C':
      case 'c': return RequestSession().PromptKey;
      case 'F':
      case 'f': EnterRequest(); break;
      default: break;  // any other key, Q included, only redraws the prompt
    }
  }
}
