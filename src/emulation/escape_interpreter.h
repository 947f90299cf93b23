// VT52 and ANSI escape sequences received from the line: the escape parser bounds
// and collects each one, and the interpreter acts on the command it yields.
#pragma once
#include <cstdint>

#include "emulation/emulation_host.h"

namespace corvane {

// Called with each received byte while state.inEscape is set; clears it when the
// sequence ends.
void interpretEscape(Terminal& terminal, std::uint8_t c);
// Alt-O: none -> ANSI -> VT52 -> none.
void cycleTerminalType(EmulationState& state);

}  // namespace corvane
