/*
 * Appends received chunks to one open descriptor, stamping line starts when asked. A constructed
 * log begins with a valid descriptor, since a failed open throws. A write builds its whole output
 * first, then loops until the kernel has taken it. A failure closes the descriptor and leaves -1,
 * the state that later writes, stopped() and the destructor test.
 */
#include "platform/session_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace corvane {

namespace {

timespec realTime() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

}  // namespace

Bytes logTimestamp(const timespec& when) {
  tm local{};
  const time_t seconds = when.tv_sec;
  ::localtime_r(&seconds, &local);
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  // Integer division truncates: 123,999,999 ns prints as .123.
  std::snprintf(text + n, sizeof text - n, ".%03ld ", static_cast<long>(when.tv_nsec / 1'000'000));
  return text;
}

SessionLog::SessionLog(const std::string& path, bool timestamps)
    : path_(path), timestamps_(timestamps), now_(realTime) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd_ < 0) throw std::runtime_error("cannot open log '" + path + "': " + std::strerror(errno));
}

SessionLog::~SessionLog() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> SessionLog::write(ByteView chunk) {
  if (fd_ < 0 || chunk.empty()) return std::nullopt;
  Bytes out;
  if (!timestamps_) {
    out = Bytes(chunk);
  } else {
    // One time for the chunk: its bytes arrived together.
    const Bytes stamp = logTimestamp(now_());
    for (const char c : chunk) {
      // Stamped before a line's first byte, not after a newline, so "ab" then "c\n" in two chunks
      // gets one stamp.
      if (atLineStart_) out += stamp;
      out += c;
      atLineStart_ = c == '\n';
    }
  }
  std::size_t at = 0;
  while (at < out.size()) {
    const ssize_t n = ::write(fd_, out.data() + at, out.size() - at);
    if (n > 0) {
      at += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Built before close, which may change errno.
    const std::string reason = "write " + path_ + ": " + (n < 0 ? std::strerror(errno) : "nothing written");
    ::close(fd_);
    fd_ = -1;
    return reason;
  }
  return std::nullopt;
}

}  // namespace corvane
