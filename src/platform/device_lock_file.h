// The UUCP lock file of a serial device, as minicom and the uucp family write and
// read it: /var/lock/LCK..ttyUSB0 holding the owner's process id as ten characters,
// right-aligned, and a newline. A lock whose process has gone is stale and replaced,
// as is one whose number a process without the device open has been given since.
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

inline constexpr const char* kLockDirectory = "/var/lock";

// The lock file's name for a device by its real path (links resolved): below /dev the
// rest of the path with '_' for each '/' ("LCK..ttyUSB0", "LCK..pts_3"), elsewhere the
// base name.
std::string lockFileName(const std::string& realPath);

// What a lock file holds for `pid`: "%10d\n".
std::string lockFileText(pid_t pid);

// The process a lock file names: decimal digits with blanks around them, or the binary
// process id of the oldest form (four bytes); none for anything else.
std::optional<pid_t> lockFilePid(std::string_view contents);

class DeviceLockFile {
 public:
  explicit DeviceLockFile(std::string directory = kLockDirectory) : directory_(std::move(directory)) {}
  ~DeviceLockFile() { release(); }
  DeviceLockFile(const DeviceLockFile&) = delete;
  DeviceLockFile& operator=(const DeviceLockFile&) = delete;

  // Takes the lock of `device` for this process. Throws DeviceInUse, naming the holder,
  // when a process that runs holds it; replaces a stale lock. A device that cannot be
  // found, or a lock directory this process may not write, leaves it without a lock
  // file, quietly: opening the device tells the rest.
  void take(const std::string& device);
  // Removes the lock file, if this process holds one (and it still names this process).
  void release();
  // The lock file held, empty when none is.
  const std::string& held() const { return held_; }

 private:
  std::string directory_;
  std::string held_;
};

}  // namespace corvane
