// The program's own emulation: TTY (no escape sequences), VT52 and ANSI, as "Term.
// type", Alt-O and the remote side select, on the PC screen of the session.
#pragma once
#include "emulation/emulation_host.h"
#include "emulation/escape_interpreter.h"
#include "emulation/escape_parser.h"
#include "session/terminal_emulation.h"

namespace corvane {

class ClassicTerminal : public TerminalEmulation {
 public:
  explicit ClassicTerminal(Terminal terminal) : terminal_(terminal) {}

  void receive(ByteView bytes) override;
  Bytes cursorKey(CursorKey key) const override;
  void cycleTerminalType() override;
  void setColumns(int width) override;

  // The sequence being read, for checks of its bounds: whether one is open after an
  // ESC, and what the parser has of it.
  bool inEscape() const { return inEscape_; }
  const EscapeParser& parser() const { return parser_; }

 private:
  std::size_t readSequence(ByteView bytes);

  Terminal terminal_;
  bool inEscape_ = false;  // set by ESC, cleared when the sequence ends
  EscapeParser parser_;
  DisplayState display_;
};

}  // namespace corvane
