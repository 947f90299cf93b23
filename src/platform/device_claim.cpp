#include "platform/device_claim.h"

#include <sys/file.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "platform/device_in_use.h"

namespace corvane {

void claimDevice(int fd, const std::string& device) {
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    if (errno == EWOULDBLOCK) throw DeviceInUse(device, flockHolder(device));
    // A file system without flock: the lock file and TIOCEXCL still hold.
  }
  // A device that is no tty refuses it; opening it as a line says so next.
  (void)::ioctl(fd, TIOCEXCL);
}

void unclaimDevice(int fd) { (void)::ioctl(fd, TIOCNXCL); }

}  // namespace corvane
