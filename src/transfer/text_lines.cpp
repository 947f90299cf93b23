/*
 * Hands out a file as lines from one buffer: next() takes characters through peek(), which has
 * fill() read more once the buffer is used up. After ended_ is set, the file is not read again.
 */
#include "transfer/text_lines.h"

#include "platform/control_codes.h"
#include "session/error_handler.h"

namespace corvane {

namespace {
constexpr std::size_t kReadSize = 4096;
}  // namespace

bool TextLines::fill() {
  if (ended_) return false;
  Bytes more;
  if (!attempt(session_, FailureSite::ViewedFileReading, ResumePoint::ViewEndOfFile,
               [&] { more = file_.read(kReadSize); }) ||
      more.empty()) {
    ended_ = true;
    return false;
  }
  buffer_.erase(0, at_);
  at_ = 0;
  buffer_ += more;
  return true;
}

std::optional<char> TextLines::peek() {
  if (at_ >= buffer_.size() && !fill()) return std::nullopt;
  const char c = buffer_[at_];
  if (c == kCtrlZ) {
    ended_ = true;
    // Emptying the buffer keeps later calls from returning what follows Ctrl-Z.
    buffer_.clear();
    at_ = 0;
    return std::nullopt;
  }
  return c;
}

bool TextLines::atEnd() { return !peek(); }

std::optional<Bytes> TextLines::next() {
  if (!peek()) return std::nullopt;
  Bytes line;
  while (const std::optional<char> c = peek()) {
    ++at_;
    if (*c == kReturn) {
      // peek() may refill the buffer here, so a CR and LF split between two reads still end one
      // line.
      if (peek() == kLineFeed) ++at_;
      return line;
    }
    line += *c;
  }
  return line;
}

}  // namespace corvane
