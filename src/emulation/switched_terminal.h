// corvane's emulation: the classic engine (TTY, VT52, ANSI) or VT220, whichever
// "Term. type", the command line, Alt-O or the remote side has chosen, read at every
// run of received bytes and every key.
#pragma once
#include "emulation/classic_terminal.h"
#include "emulation/vt220_terminal.h"
#include "session/terminal_emulation.h"

namespace corvane {

class SwitchedTerminal : public TerminalEmulation {
 public:
  explicit SwitchedTerminal(Terminal terminal) : modes_(terminal.modes), classic_(terminal), vt220_(terminal) {}

  void receive(ByteView bytes) override;
  Bytes cursorKey(CursorKey key) const override;
  // Alt-O: TTY -> VT52 -> ANSI -> VT220 -> TTY.
  void cycleTerminalType() override;
  void setColumns(int width) override;
  std::optional<Bytes> keyText(Key key) const override;
  Bytes functionKeyText(Key key) const override;

  // The engines, for checks of their state.
  const ClassicTerminal& classic() const { return classic_; }
  const Vt220Terminal& vt220Engine() const { return vt220_; }

 private:
  bool vt220() const { return modes_.terminalType == TerminalType::Vt220; }
  // VT220 goes on from the screen as the classic engine left it.
  void enterVt220IfChosen();

  TerminalModes& modes_;
  ClassicTerminal classic_;
  Vt220Terminal vt220_;
  bool wasVt220_ = false;
};

}  // namespace corvane
