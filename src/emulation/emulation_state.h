// The terminal emulation's part of the session state: what the remote side has
// switched and what the user sees of it (terminal type, cursor-key prefix, character
// set, width, printer echo), and the sequence being read.
#pragma once
#include "emulation/escape_parser.h"
#include "platform/bytes.h"

namespace corvane {

// Values as the settings store them: 0 none, 1 ANSI, -1 VT52.
enum class TerminalType : int { None = 0, Ansi = 1, Vt52 = -1 };

struct EmulationState {
  TerminalType terminalType = TerminalType::Vt52;
  // Sent before A, B, C or D for the arrow keys.
  Bytes cursorKeyPrefix = "\x1b";
  // Set by the incoming path on ESC; cleared when the sequence ends.
  bool inEscape = false;
  EscapeParser escape;
  bool graphicsSet = false;
  bool wideScreen = true;
  bool printoutActive = false;
  // What ANSI colour has selected so far; the screen's colours are worked out from it
  // and the colour settings after every SGR.
  struct Rendition {
    int foreground = -1;  // ANSI colour 0-7; -1: the settings' colour
    int background = -1;
    bool bright = false, blink = false, reverse = false;
  } rendition;
  // Where CSI s put the cursor, for CSI u; row 0: nothing saved.
  int savedRow = 0, savedColumn = 0;
};

}  // namespace corvane
