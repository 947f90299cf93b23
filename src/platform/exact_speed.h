// Line speeds that termios has no constant for (31250 bit/s, the 450 of set450), set
// and read through termios2. Kept apart because its kernel header clashes with <termios.h>.
#pragma once
#include <optional>

namespace corvane {

struct ExactSpeeds {
  unsigned input = 0;
  unsigned output = 0;
};

// Sets both directions of the open tty to exactly baud bit/s, the other settings
// unchanged. False, with errno set, when the device refuses the request.
bool setExactSpeed(int fd, unsigned baud);
// The speeds the device reports now; none when it cannot tell.
std::optional<ExactSpeeds> readExactSpeeds(int fd);

}  // namespace corvane
