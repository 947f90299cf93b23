// The keyboard of the real terminal: reads what its descriptor holds, never waiting,
// and decodes it into PC keys. The descriptor is expected in raw mode (TerminalSession).
// A character typed that no PC key gives rings the bell instead of becoming a key,
// unless characters are passed (the terminal loop in VT220 sends them in UTF-8).
#pragma once
#include "platform/clock.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"

namespace corvane {

// How the user's terminal encodes what is typed, as the user's locale (LC_ALL, LC_CTYPE,
// LANG) tells it: UTF-8 when its codeset is UTF-8. Read from the environment, so that a
// program locale chosen for drawing does not change the answer.
KeyDecoder::Encoding terminalEncoding();

class TerminalKeyboard : public Keyboard {
 public:
  TerminalKeyboard(int fd, const Clock& clock, Bell& bell,
                   KeyDecoder::Encoding encoding = terminalEncoding())
      : fd_(fd), clock_(clock), bell_(bell), decoder_(encoding) {}

  // A decoded key, reading once (without waiting) when none is decoded yet and the
  // descriptor was last looked at kLookInterval ago or more: the program polls between
  // every two chunks of a busy line, and a key still comes within a millisecond.
  std::optional<Key> pollKey() override;
  static constexpr Micros kLookInterval = 1'000;
  // -1 once the terminal has gone (end of file, hang-up), so nobody waits on it.
  int descriptor() const override { return ended_ ? -1 : fd_; }
  // Reads what is there, if anything, into the decoder.
  void service() override;
  void passCharacters(bool on) override { passCharacters_ = on; }
  // When a lone ESC (or another incomplete sequence) becomes a key of its own.
  std::optional<std::int64_t> pendingDeadline() const override { return decoder_.deadline(); }
  // The terminal has gone: no key will come any more.
  bool ended() const { return ended_; }

 private:
  bool passCharacters_ = false;
  // The next key decoded so far; the bell rings for each refusal on the way to it.
  std::optional<Key> nextKey();

  int fd_;
  const Clock& clock_;
  Bell& bell_;
  KeyDecoder decoder_;
  bool ended_ = false;
  Micros lastLook_ = -kLookInterval;
};

}  // namespace corvane
