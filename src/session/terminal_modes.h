// What the terminal emulation has switched that the rest of the program reads or
// switches too: the terminal type and its cursor-key prefix, the width, printer echo.
#pragma once
#include "platform/bytes.h"

namespace corvane {

// Values as the settings store them: 0 none, 1 ANSI, -1 VT52; 2 VT220 (UTF-8, with
// libvterm), which only corvane has.
enum class TerminalType : int { None = 0, Ansi = 1, Vt52 = -1, Vt220 = 2 };

struct TerminalModes {
  TerminalType terminalType = TerminalType::Vt52;
  // Sent before A, B, C or D for the arrow keys.
  Bytes cursorKeyPrefix = "\x1b";
  bool wideScreen = true;
  bool printoutActive = false;
  // The echo on was switched on from the line (not by the user): what it prints counts
  // against the remote side's limit.
  bool printoutByRemote = false;
};

}  // namespace corvane
