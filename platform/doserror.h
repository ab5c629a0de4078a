// DOS error numbers, as the run-time reports them, and errno mapped onto them.
#pragma once
#include <string_view>

namespace platform {

enum DosError : int {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosInvalidDrive = 15,
  kDosReadPastEnd = 100,
  kDosDiskWriteError = 101,
  kDosFileNotAssigned = 102,
  kDosFileNotOpen = 103,
  kDosFileNotOpenForInput = 104,
  kDosFileNotOpenForOutput = 105,
  kDosInvalidNumericFormat = 106,
};

int DosErrorFromErrno(int err);
std::string_view DosErrorText(int dos_error);

}  // namespace platform
