#include "platform/terminal_bell.h"

#include <unistd.h>

namespace corvane {

// A bell that cannot be written (the terminal is gone or full) is not worth stopping for.
void TerminalBell::ring() {
  const char bel = '\a';
  [[maybe_unused]] ssize_t written = write(fd_, &bel, 1);
}

}  // namespace corvane
