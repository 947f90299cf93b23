// What the program asks of the terminal emulation, whichever engine runs it: received
// text shown, the arrow keys' sequences, the switches of the terminal type and of the
// width. The program makes the engine (program/wiring.h) and the session owns it.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/bytes.h"
#include "platform/keyboard.h"

namespace corvane {

enum class CursorKey : std::uint8_t { Up, Down, Right, Left };

class TerminalEmulation {
 public:
  virtual ~TerminalEmulation() = default;

  // A run of received bytes, stripped and captured already: text, control codes and
  // escape sequences, onto the screen. A sequence may go on in the next run. Answers
  // go out on the line, one of each kind in a run however many requests it holds; the
  // line's failures are thrown; a failure of the printer goes to
  // the error handler, which may send the program on elsewhere.
  virtual void receive(ByteView bytes) = 0;
  // What an arrow key sends to the remote side.
  virtual Bytes cursorKey(CursorKey key) const = 0;
  // Alt-O: the next terminal type.
  virtual void cycleTerminalType() = 0;
  // The text a key sends in this emulation in place of what the program's command
  // table makes of it (VT220: Home, End, PgUp..., Backspace as DEL, characters as
  // UTF-8); nothing: the table's way.
  virtual std::optional<Bytes> keyText(Key) const { return std::nullopt; }
  // What a function key with no string of its own sends (VT220: xterm's sequence).
  virtual Bytes functionKeyText(Key) const { return {}; }
  // 80 or 40 columns: the screen cleared in the settings' colours, and at 80 row 25
  // drawn again.
  virtual void setColumns(int width) = 0;
};

}  // namespace corvane
