/*
 * Asks the kernel through TCGETS2 and passes its two speed fields on without conversion.
 */
#include "platform/tty_speed_probe.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace corvane::testing_support {

TtySpeeds probeTtySpeeds(int fd) {
  termios2 t{};
  if (::ioctl(fd, TCGETS2, &t) != 0) return {};
  return {t.c_ispeed, t.c_ospeed};
}

}  // namespace corvane::testing_support
