// Turns the bytes a terminal sends for keystrokes (xterm, tmux, rxvt, the Linux console)
// into PC keys: plain bytes, or extended keys carrying the PC scan code.
//
// - Plain bytes pass through as one-byte keys, controls and 128-255 included (Ctrl-C,
//   Ctrl-S, Ctrl-Q, Ctrl-Z are keys like any other). Backspace (127 or 8) becomes 8.
//   Enter arrives as 13 from a raw terminal and stays 13; 10 (Ctrl-J) stays 10, as on
//   the PC. NUL (Ctrl-@) is the extended key 3, as on the PC.
// - ESC and a letter, a digit, "=" or "-" is the Alt form of that key (either case).
//   ESC and any other byte is the key ESC followed by that byte.
// - CSI and SS3 sequences give the cursor keys, Home/End, PgUp/PgDn, Ins/Del, F1-F10 and
//   Shift-Tab, with the xterm modifier parameter (2 Shift, 3 Alt, 4 Shift+Alt, 5 Ctrl,
//   6 Ctrl+Shift, 7 Ctrl+Alt, 8 all; Meta counts as Alt) or the rxvt finals ^ (Ctrl),
//   $ (Shift), @ (Ctrl+Shift). The modifiers choose the PC key as the PC keyboard does:
//   Alt first, then Ctrl, then Shift, skipping a modifier the key has no PC code for; a
//   key whose modifiers all lack a PC code (Ctrl-Up, Alt-PgUp, Shift-Home) is the plain
//   key. Ctrl-PgUp stands in for Ctrl-PrtSc (scan 132).
// - ESC [ 23~ to ESC [ 34~ (F11-F20 of the Linux console and rxvt) are Shift-F1 to
//   Shift-F10, which is what those terminals send for them; with a modifier they are
//   Shift plus that modifier (so xterm's F11 arrives as Shift-F1). ESC [ 24~ alone is F12
//   (scan 134), which shows the command summary.
// - Keypad keys in application mode (ESC O p..y, M, ...) are their characters.
// - Well-formed sequences that mean no PC key (focus reports, mouse reports, paste
//   brackets, keys we do not know) are dropped whole. A sequence is broken off, and dropped, at the
//   first byte that cannot belong to it; that byte is then decoded afresh.
// - A sequence still incomplete kEscapePause after its last byte is settled: a lone ESC
//   is the key ESC, ESC O is Alt-O, ESC [ is ESC then "[", anything longer is dropped.
// - From a UTF-8 terminal, a character outside ASCII is the one-byte key of its PC code
//   (é is 130, ─ is 196). One the PC's character set lacks (€), or a picture of a
//   control code (☺), is Refused: no PC key types it, and the keyboard beeps. A
//   malformed sequence (a stray continuation byte, an overlong form, a surrogate, a lead
//   byte broken off by another byte or by the pause) is Refused as U+FFFD, each maximal
//   piece once; the byte that broke it off is decoded afresh. From a terminal of
//   another character set, bytes 128-255 pass through as keys.
#pragma once
#include <deque>
#include <optional>
#include <variant>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace corvane {

// A character typed that no PC key gives (U+FFFD for malformed input).
struct Refused {
  char32_t character = 0;
  bool operator==(const Refused&) const = default;
};

// What the decoder makes of the input, in the order it was typed.
using KeyEvent = std::variant<Key, Refused>;

class KeyDecoder {
 public:
  static constexpr Micros kEscapePause = 40'000;
  static constexpr char32_t kMalformed = 0xFFFD;

  // How the terminal encodes characters outside ASCII: UTF-8, or one byte each.
  enum class Encoding { EightBit, Utf8 };

  explicit KeyDecoder(Encoding encoding) : encoding_(encoding) {}

  // Bytes read from the terminal at time `now`.
  void feed(ByteView bytes, Micros now);
  // The next decoded key or refusal, if any; an incomplete sequence whose deadline has
  // come by `now` is settled first.
  std::optional<KeyEvent> next(Micros now);
  // While an incomplete sequence waits: the moment it will be settled.
  std::optional<Micros> deadline() const;
  // No key, refusal or incomplete sequence held: next() has nothing to give.
  bool empty() const { return events_.empty() && !waiting(); }

 private:
  bool waiting() const { return !pending_.empty() || utf8Left_ > 0; }
  void consume(std::uint8_t b, Micros now);
  void settle();
  void plain(std::uint8_t b);
  void finish(std::uint8_t final);
  void startCharacter(std::uint8_t lead, Micros now);
  void continueCharacter(std::uint8_t b, Micros now);
  void character(char32_t c);

  static constexpr std::size_t kMaxSequence = 16;
  Encoding encoding_;
  Bytes pending_;         // an incomplete sequence, starting with ESC
  bool overlong_ = false;  // the pending sequence outgrew kMaxSequence; it will be dropped
  // An incomplete UTF-8 character: its bits so far, the continuation bytes still to
  // come, and its lead byte until the first of them (which the lead restricts) has come.
  char32_t utf8Bits_ = 0;
  int utf8Left_ = 0;
  std::uint8_t utf8Lead_ = 0;
  Micros deadline_ = 0;
  std::deque<KeyEvent> events_;
};

}  // namespace corvane
