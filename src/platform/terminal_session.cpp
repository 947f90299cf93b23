#include "platform/terminal_session.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace corvane {
namespace {

// Whatever the terminal does not take is lost: its mode matters more than the Alt mode.
void writeAll(int fd, const char* text) noexcept {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t n = write(fd, text, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

std::atomic<TerminalSession*> TerminalSession::active_{nullptr};

TerminalSession::TerminalSession(int fd) : fd_(fd) {
  static_assert(std::atomic<TerminalSession*>::is_always_lock_free);
  if (tcgetattr(fd_, &saved_) != 0) throw std::system_error(errno, std::generic_category(), "terminal mode");
  TerminalSession* none = nullptr;
  if (!active_.compare_exchange_strong(none, this)) throw std::logic_error("a terminal session is already active");

  static const bool hooked = std::atexit(&TerminalSession::restoreActive) == 0;
  (void)hooked;
  struct sigaction crash {};
  crash.sa_handler = &TerminalSession::onCrash;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) sigaction(kCrashSignals[i], &crash, &previous_[i]);

  struct termios raw = saved_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK | INPCK);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd_, TCSADRAIN, &raw) != 0) {
    int error = errno;
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) sigaction(kCrashSignals[i], &previous_[i], nullptr);
    active_.store(nullptr);
    throw std::system_error(error, std::generic_category(), "terminal raw mode");
  }
}

void TerminalSession::askAltSendsEscape() noexcept {
  if (altAsked_.exchange(true)) return;
  writeAll(fd_, kAltSendsEscape);
}

TerminalSession::~TerminalSession() {
  restore();
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) sigaction(kCrashSignals[i], &previous_[i], nullptr);
  TerminalSession* self = this;
  active_.compare_exchange_strong(self, nullptr);
}

void TerminalSession::restore() noexcept {
  if (restored_.exchange(true)) return;
  int saved = errno;  // a signal handler must leave errno as it found it
  if (altAsked_.load()) writeAll(fd_, kAltRestored);  // before the mode, whose TCSADRAIN lets it reach the terminal
  tcsetattr(fd_, TCSADRAIN, &saved_);
  errno = saved;
}

void TerminalSession::restoreActive() noexcept {
  if (TerminalSession* s = active_.load()) s->restore();
}

// The handler that was there before takes the signal again (the default one: the
// program ends as it would have, with a core dump where the user asked for one).
void TerminalSession::onCrash(int signal) {
  if (TerminalSession* s = active_.load()) {
    s->restore();
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
      if (kCrashSignals[i] == signal) sigaction(signal, &s->previous_[i], nullptr);
    }
  }
  raise(signal);
}

}  // namespace corvane
