#include "platform/exact_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace corvane {

bool setExactSpeed(int fd, unsigned baud) {
  termios2 t{};
  if (::ioctl(fd, TCGETS2, &t) != 0) return false;
  // The input speed gets its own BOTHER too, so that an earlier separate input speed
  // cannot linger.
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = baud;
  t.c_ospeed = baud;
  return ::ioctl(fd, TCSETS2, &t) == 0;
}

std::optional<ExactSpeeds> readExactSpeeds(int fd) {
  termios2 t{};
  if (::ioctl(fd, TCGETS2, &t) != 0) return std::nullopt;
  return ExactSpeeds{t.c_ispeed, t.c_ospeed};
}

}  // namespace corvane
