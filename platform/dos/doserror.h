// DOS error numbers, as the run-time reports them, and errno mapped onto them.
#pragma once
#include <string>
#include <string_view>

namespace platform {

enum DosError : int {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosInsufficientMemory = 8,
  kDosInvalidDrive = 15,
  kDosLockViolation = 33,  // a region or file another program holds locked
  kDosReadPastEnd = 100,
  kDosDiskWriteError = 101,
  kDosFileNotAssigned = 102,
  kDosFileNotOpen = 103,
  kDosFileNotOpenForInput = 104,
  kDosFileNotOpenForOutput = 105,
  kDosInvalidNumericFormat = 106,
  kDosDriveNotReady = 152,
  kDosDeviceReadFault = 161,
  kDosHardwareFailure = 162,
};

// errno of a failed open, read, seek or close. ENOENT gives 2; whether a
// directory on the way is missing (3) is decided where the name is resolved.
int DosErrorFromErrno(int err);
// errno of a failed write or flush: a full disk or a failing device is the
// disk write error 101, as DOS reports a write that could not be completed.
int DosWriteErrorFromErrno(int err);
// "file not found" and the like, for the one-line I/O error message.
std::string_view DosErrorText(int dos_error);
// The host's text for errno (strerror_r: no buffer shared with whatever else
// calls strerror).
std::string HostErrorText(int err);

}  // namespace platform
