// The DOS printer device LPT1 on a Linux machine. As on DOS, opening LPT1
// never fails, whether or not a printer is there: a missing or refusing
// printer shows when something is printed. DOOR_LPT1 says where the bytes go:
//   "|command"  a print spooler, run by /bin/sh with the bytes on its standard
//               input: one job per run (the default is "|lp");
//   any path    a printer device (/dev/usb/lp0, or a symbolic link to one
//               as udev makes them) or a file, appended to; a link at a
//               file's name is never followed.
// The destination is reached (the spooler started) at the first byte, so a
// run that prints nothing makes no print job.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view kPrinterDeviceName = "LPT1";
inline constexpr std::string_view kPrinterEnvironmentVariable = "DOOR_LPT1";
inline constexpr std::string_view kDefaultPrinterDestination = "|lp";

// The DOS device-information word (int 21h, AX=4400h/4401h).
inline constexpr uint16_t kDeviceInfoIsDevice = 0x0080;
inline constexpr uint16_t kDeviceInfoRaw = 0x0020;  // bit 5: bytes pass untranslated

// Every operation returns a DOS error number (0 = success), as IOResult does.
int PrinterOpen();                         // opens LPT1 for writing; succeeds whether or not a printer is there
int PrinterGetDeviceInfo(uint16_t& info);  // AX=4400h
int PrinterSetDeviceInfo(uint16_t info);   // AX=4401h: the high byte must be 0
int PrinterWrite(std::string_view bytes);
// Ends the print: closes the device or file, or closes the spooler's input and
// waits for it; a spooler that cannot run or ends with a status other than 0
// is a write fault (101).
int PrinterClose();

// What made the last failed operation fail, for the sysop ("" when it does
// not say more than the error number): a print command that is not there
// or ended badly, with how to set DOOR_LPT1; a path that cannot be opened.
std::string PrinterFailure();

bool PrinterIsOpen();
// DOOR_LPT1, or the default when it is unset or empty.
std::string PrinterDestination();

}  // namespace platform
