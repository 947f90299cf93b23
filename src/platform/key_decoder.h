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
//   Shift plus that modifier (so xterm's F11 and F12 arrive as Shift-F1 and Shift-F2).
// - Keypad keys in application mode (ESC O p..y, M, ...) are their characters.
// - Well-formed sequences that mean no PC key (focus reports, mouse reports, paste
//   brackets, keys we do not know) are dropped whole. A sequence is broken off, and dropped, at the
//   first byte that cannot belong to it; that byte is then decoded afresh.
// - A sequence still incomplete kEscapePause after its last byte is settled: a lone ESC
//   is the key ESC, ESC O is Alt-O, ESC [ is ESC then "[", anything longer is dropped.
#pragma once
#include <deque>
#include <optional>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace corvane {

class KeyDecoder {
 public:
  static constexpr Micros kEscapePause = 40'000;

  // Bytes read from the terminal at time `now`.
  void feed(ByteView bytes, Micros now);
  // The next decoded key, if any; an incomplete sequence whose deadline has come by
  // `now` is settled first.
  std::optional<Key> next(Micros now);
  // While an incomplete sequence waits: the moment it will be settled.
  std::optional<Micros> deadline() const;

 private:
  void consume(std::uint8_t b, Micros now);
  void settle();
  void plain(std::uint8_t b);
  void alt(std::uint8_t b);
  void finish(std::uint8_t final);

  static constexpr std::size_t kMaxSequence = 16;
  Bytes pending_;         // an incomplete sequence, starting with ESC
  bool overlong_ = false;  // the pending sequence outgrew kMaxSequence; it will be dropped
  Micros deadline_ = 0;
  std::deque<Key> keys_;
};

}  // namespace corvane
