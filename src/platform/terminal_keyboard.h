// The keyboard of the real terminal: reads what its descriptor holds, never waiting,
// and decodes it into PC keys. The descriptor is expected in raw mode (TerminalSession).
#pragma once
#include "platform/clock.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"

namespace corvane {

class TerminalKeyboard : public Keyboard {
 public:
  TerminalKeyboard(int fd, const Clock& clock) : fd_(fd), clock_(clock) {}

  // A decoded key, reading once (without waiting) when none is decoded yet.
  std::optional<Key> pollKey() override;
  // -1 once the terminal has gone (end of file, hang-up), so nobody waits on it.
  int descriptor() const override { return ended_ ? -1 : fd_; }
  // Reads what is there, if anything, into the decoder.
  void service() override;
  // When a lone ESC (or another incomplete sequence) becomes a key of its own.
  std::optional<std::int64_t> pendingDeadline() const override { return decoder_.deadline(); }
  // The terminal has gone: no key will come any more.
  bool ended() const { return ended_; }

 private:
  int fd_;
  const Clock& clock_;
  KeyDecoder decoder_;
  bool ended_ = false;
};

}  // namespace corvane
