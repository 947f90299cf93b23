// What the VT52 and ANSI escape sequences do: the escape parser bounds and collects
// each one, and the interpreter acts on the command it yields.
#pragma once
#include <cstdint>

#include "emulation/emulation_host.h"
#include "emulation/escape_parser.h"

namespace corvane {

// What the sequences have switched that only the engine keeps.
struct DisplayState {
  // Bytes 95-127 shown through the special-graphics map; it outlives a change of type.
  bool graphicsSet = false;
  // What ANSI colour has selected so far; the screen's colours are worked out from it
  // and the colour settings after every SGR.
  struct Rendition {
    int foreground = -1;  // ANSI colour 0-7; -1: the settings' colour
    int background = -1;
    bool bright = false, blink = false, reverse = false;
  } rendition;
  // Where the remote side's CSI s put the cursor, for its CSI u; row 0: nothing saved.
  // (The program keeps its own in savedRow, savedColumn.)
  int remoteSavedRow = 0, remoteSavedColumn = 0;
  // The kinds of request answered in the run of received bytes being read, a bit each:
  // a run draws one answer of each kind however many requests it holds, so a flood of
  // them cannot make the terminal send more than it receives.
  std::uint32_t answeredInRun = 0;
};

// Acts on a command the parser read in `dialect`.
void interpretCommand(Terminal& terminal, DisplayState& display, const EscapeCommand& command, Dialect dialect);
// The column switch of the sequences and of Alt-A: the rendition goes with the colours.
void columnSwitch(Terminal& terminal, DisplayState& display, int width);
// Alt-O: none -> ANSI -> VT52 -> none, each with its cursor-key prefix.
void cycleTerminalType(TerminalModes& modes);

}  // namespace corvane
