#include "flaglist/printer_listing.h"

#include <cstdint>
#include <string>

#include "flaglist/log_files.h"
#include "platform/dosfile.h"
#include "platform/printer.h"

namespace {

void CheckPrinter(int error) { platform::CheckIo(error, platform::kPrinterDeviceName); }

}  // namespace

void OpenPrinterRaw() {
  CheckPrinter(platform::PrinterOpen());
  uint16_t info = 0;
  CheckPrinter(platform::PrinterGetDeviceInfo(info));
  CheckPrinter(platform::PrinterSetDeviceInfo(static_cast<uint16_t>((info | platform::kDeviceInfoRaw) & 0x00FF)));
}

void PrintLog() {
  RequestLogLines log = ReadRequestLog(kRequestLogName);
  do {
    CheckPrinter(platform::PrinterWrite(log.Next() + "\r\n"));
  } while (!log.AtEnd());
}

void FinishPrinting() { CheckPrinter(platform::PrinterClose()); }
