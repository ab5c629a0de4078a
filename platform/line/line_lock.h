// The lock file that says a serial device is in use, as uucp, cu, minicom
// and mgetty keep it: LCK..NAME in the lock directory (DOOR_LOCK_DIR, else
// /run/lock), holding the holder's process id as ten ASCII digits
// right-aligned in spaces and a newline. NAME is the device's path under
// /dev with each '/' as '_' (/dev/ttyS0 is LCK..ttyS0, /dev/pts/3 is
// LCK..pts_3), after any symbolic link is resolved, so /dev/modem and the
// device it points to share one lock.
#pragma once
#include <sys/types.h>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view kLockDirectoryVariable = "DOOR_LOCK_DIR";
inline constexpr std::string_view kDefaultLockDirectory = "/run/lock";

// DOOR_LOCK_DIR, or /run/lock when it is unset or empty.
std::string LockDirectory();
// "LCK..ttyS0" for the device at this resolved path.
std::string LockFileName(std::string_view device_path);
// The lock file's contents for a process id.
std::string LockFileText(pid_t pid);

class DeviceLock {
 public:
  enum class Outcome {
    kTaken,     // ours until it is destroyed or the program ends
    kLent,      // held by a process the door runs under (the BBS lending its line)
    kInUse,     // held by a live process: `holder` says which
    kUnusable,  // there but unreadable (a link, no process id): `error` says so
    kNoLockDir  // the directory is missing or not ours to write: `error` says so
  };

  // Takes the lock for the device at `device_path`: a lock of a process
  // that has ended is taken over. A lock in the lock directory is created
  // whole (written aside, then linked at its name), so no reader ever sees
  // one half written, and nothing is followed through a link.
  static std::unique_ptr<DeviceLock> Take(const std::string& device_path, Outcome& outcome, pid_t& holder,
                                          std::string& error);
  ~DeviceLock();
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

  const std::string& path() const { return path_; }

 private:
  explicit DeviceLock(std::string path);
  static Outcome TakeIn(const std::string& dir, int dir_fd, const std::string& name, pid_t& holder, std::string& error);
  std::string path_;
};

}  // namespace platform
