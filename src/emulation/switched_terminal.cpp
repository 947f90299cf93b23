/*
 * Hands each call to the classic engine or to VT220, as the shared terminalType says at that
 * moment. Both draw on the same screen, so a change of engine needs no copying, only takeOver to
 * bring VT220's cursor in line.
 */
#include "emulation/switched_terminal.h"

namespace corvane {

// Acts on the change to VT220 only; wasVt220_ falls again under another type, so a later return
// takes over anew.
void SwitchedTerminal::enterVt220IfChosen() {
  if (vt220() && !wasVt220_) vt220_.takeOver();
  wasVt220_ = vt220();
}

void SwitchedTerminal::receive(ByteView bytes) {
  enterVt220IfChosen();
  if (vt220()) {
    vt220_.receive(bytes);
  } else {
    classic_.receive(bytes);
  }
}

Bytes SwitchedTerminal::cursorKey(CursorKey key) const {
  return vt220() ? vt220_.cursorKey(key) : classic_.cursorKey(key);
}

void SwitchedTerminal::cycleTerminalType() {
  switch (modes_.terminalType) {
    case TerminalType::None:
      modes_.terminalType = TerminalType::Vt52;
      // The prefix changes with the type, as the two must agree.
      modes_.cursorKeyPrefix = "\x1b";
      break;
    case TerminalType::Vt52:
      modes_.terminalType = TerminalType::Ansi;
      modes_.cursorKeyPrefix = "\x1b[";
      break;
    case TerminalType::Ansi:
      modes_.terminalType = TerminalType::Vt220;
      modes_.cursorKeyPrefix = "\x1b[";
      break;
    case TerminalType::Vt220:
      modes_.terminalType = TerminalType::None;
      modes_.cursorKeyPrefix.clear();
      break;
  }
  enterVt220IfChosen();
}

void SwitchedTerminal::setColumns(int width) {
  if (vt220()) {
    vt220_.setColumns(width);
  } else {
    classic_.setColumns(width);
  }
}

std::optional<Bytes> SwitchedTerminal::keyText(Key key) const {
  return vt220() ? vt220_.keyText(key) : std::nullopt;
}

Bytes SwitchedTerminal::functionKeyText(Key key) const { return vt220() ? vt220_.functionKeyText(key) : Bytes(); }

}  // namespace corvane
