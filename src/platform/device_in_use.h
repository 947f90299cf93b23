// Who holds a serial device, and the refusal that names it: "/dev/ttyUSB0 is in use by
// process 1234 (picocom)".
#pragma once
#include <sys/types.h>

#include <cerrno>

#include <optional>
#include <string>

#include "platform/failure.h"

namespace corvane {

// The name the process runs under (/proc/PID/comm); empty when it cannot be read.
std::string processName(pid_t pid);

// A process runs with this id (one of another user's counts too; one that has ended
// and is not yet reaped does not).
bool processRuns(pid_t pid);

// Whether process `pid` has the file at `path` open: true, false, or none when its
// descriptors may not be looked at (another user's process).
std::optional<bool> processHasOpen(pid_t pid, const std::string& path);

// The process holding a flock() on the file at `path`, as /proc/locks tells it.
std::optional<pid_t> flockHolder(const std::string& path);

// "DEVICE is in use by process PID (NAME)"; without the name when it cannot be read,
// "DEVICE is in use by another program" when the holder is not known.
std::string inUseText(const std::string& device, std::optional<pid_t> holder);

// The device is held by another program: a line that cannot be opened
// (DeviceUnavailable), told apart from the others by its type and its holder.
class DeviceInUse : public Failure {
 public:
  DeviceInUse(const std::string& device, std::optional<pid_t> holder)
      : Failure(ErrorCondition::DeviceUnavailable, inUseText(device, holder), EBUSY), holder_(holder) {}
  std::optional<pid_t> holder() const { return holder_; }

 private:
  std::optional<pid_t> holder_;
};

}  // namespace corvane
