// Opening LPT1 and printing the log on it.
#include "flaglist/printer_listing.h"

#include <cstdint>
#include <string>

#include "flaglist/log_files.h"
#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/host/printer.h"

namespace {

constexpr std::size_t kBlockBytes = 16 * 1024;

// The message names LPT1 and, where the printer says more, what to fix.
void CheckPrinter(int error) {
  if (error == platform::kDosOk) return;
  const std::string failure = platform::PrinterFailure();
  const std::string device(platform::kPrinterDeviceName);
  platform::CheckIo(error, failure.empty() ? device : device + ": " + failure);
}

}  // namespace

void OpenPrinterRaw() {
  CheckPrinter(platform::PrinterOpen());
  uint16_t info = 0;
  CheckPrinter(platform::PrinterGetDeviceInfo(info));
  CheckPrinter(platform::PrinterSetDeviceInfo(static_cast<uint16_t>((info | platform::kDeviceInfoRaw) & 0x00FF)));
}

// Every line whole, each followed by CR LF, written to the printer in blocks
// rather than a write per line.
void PrintLog(std::string_view log_name) {
  RequestLogReader log(log_name);
  std::string block, piece;
  do {
    bool line_ended;
    do {
      line_ended = log.NextPiece(piece, kBlockBytes);
      block += piece;
      if (line_ended) block += "\r\n";
      if (block.size() >= kBlockBytes) {
        CheckPrinter(platform::PrinterWrite(block));
        block.clear();
      }
    } while (!line_ended);
  } while (!log.AtEnd());
  if (!block.empty()) CheckPrinter(platform::PrinterWrite(block));
}

void FinishPrinting() { CheckPrinter(platform::PrinterClose()); }
