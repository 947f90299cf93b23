#include "platform/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace corvane {

std::optional<Key> TerminalKeyboard::pollKey() {
  if (auto key = decoder_.next(clock_.now())) return key;
  service();
  return decoder_.next(clock_.now());
}

void TerminalKeyboard::service() {
  if (ended_) return;
  struct pollfd p {fd_, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return;
  char buf[4096];
  ssize_t n = read(fd_, buf, sizeof buf);
  if (n > 0) {
    decoder_.feed(ByteView(buf, static_cast<std::size_t>(n)), clock_.now());
  } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    ended_ = true;
  }
}

}  // namespace corvane
