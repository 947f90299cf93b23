// The program's own emulation: TTY (no escape sequences), VT52 and ANSI, as "Term.
// type", Alt-O and the remote side select, on the PC screen of the session.
#pragma once
#include "emulation/emulation_host.h"
#include "session/terminal_emulation.h"

namespace corvane {

class ClassicTerminal : public TerminalEmulation {
 public:
  explicit ClassicTerminal(Terminal terminal) : terminal_(terminal) {}

  void receive(ByteView bytes) override;
  Bytes cursorKey(CursorKey key) const override;
  void cycleTerminalType() override;
  void setColumns(int width) override;

 private:
  Terminal terminal_;
};

}  // namespace corvane
