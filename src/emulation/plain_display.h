// The earlier edition's display, the console of its day: no line feed reaches the
// screen, a backspace erases, a form feed clears the text area, and everything else (CR and ESC included) is written as
// the console writes it. It reads no escape sequences and has no terminal types.
#pragma once
#include "emulation/emulation_host.h"
#include "session/terminal_emulation.h"

namespace corvane {

class PlainDisplay : public TerminalEmulation {
 public:
  explicit PlainDisplay(Terminal terminal) : terminal_(terminal) {}

  void receive(ByteView bytes) override;
  // Left and Right send the console's own cursor codes, 29 and 28.
  Bytes cursorKey(CursorKey key) const override;
  void cycleTerminalType() override {}
  void setColumns(int width) override;

 private:
  Terminal terminal_;
};

}  // namespace corvane
