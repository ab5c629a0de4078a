// errno onto the DOS error numbers, and their names.
#include "platform/dos/doserror.h"

#include <cerrno>
#include <cstring>

namespace platform {

int DosErrorFromErrno(int err) {
  switch (err) {
    case 0: return kDosOk;
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kDosPathNotFound;
    case EMFILE:
    case ENFILE: return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
    case EBUSY: return kDosAccessDenied;
    case EBADF: return kDosInvalidHandle;
    case ENOMEM: return kDosInsufficientMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDosDiskWriteError;
    case ENXIO:
    case ENODEV: return kDosDriveNotReady;
    case EIO: return kDosDeviceReadFault;
    default: return kDosHardwareFailure;
  }
}

int DosWriteErrorFromErrno(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO: return kDosDiskWriteError;
    default: return DosErrorFromErrno(err);
  }
}

std::string_view DosErrorText(int dos_error) {
  switch (dos_error) {
    case kDosOk: return "no error";
    case kDosFileNotFound: return "file not found";
    case kDosPathNotFound: return "path not found";
    case kDosTooManyOpenFiles: return "too many open files";
    case kDosAccessDenied: return "file access denied";
    case kDosInvalidHandle: return "invalid file handle";
    case kDosInsufficientMemory: return "insufficient memory";
    case kDosInvalidDrive: return "invalid drive number";
    case kDosLockViolation: return "lock violation";
    case kDosReadPastEnd: return "disk read error";
    case kDosDiskWriteError: return "disk write error";
    case kDosFileNotAssigned: return "file not assigned";
    case kDosFileNotOpen: return "file not open";
    case kDosFileNotOpenForInput: return "file not open for input";
    case kDosFileNotOpenForOutput: return "file not open for output";
    case kDosInvalidNumericFormat: return "invalid numeric format";
    case kDosDriveNotReady: return "drive not ready";
    case kDosDeviceReadFault: return "device read fault";
    case kDosHardwareFailure: return "hardware failure";
    default: return "unknown error";
  }
}

std::string HostErrorText(int err) {
  char buffer[256];
  // GNU strerror_r gives either buffer or a static text of its own.
  return strerror_r(err, buffer, sizeof buffer);
}

}  // namespace platform
