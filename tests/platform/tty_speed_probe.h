// Reads a tty's speeds through termios2, independently of the code under test.
#pragma once

namespace corvane::testing_support {

struct TtySpeeds {
  unsigned input = 0;
  unsigned output = 0;
};

// Both speeds in bit/s as the kernel holds them; {0, 0} when the ioctl fails.
TtySpeeds probeTtySpeeds(int fd);

}  // namespace corvane::testing_support
