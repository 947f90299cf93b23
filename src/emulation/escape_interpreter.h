// VT52 and ANSI escape sequences received from the line: the escape parser bounds
// and collects each one, and the interpreter acts on the command it yields.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"

#include "emulation/emulation_host.h"

namespace corvane {

// Called with each received byte while state.inEscape is set; clears it when the
// sequence ends.
void interpretEscape(Terminal& terminal, std::uint8_t c);
// The same for the bytes that follow in a chunk, up to the end of the sequence: answers
// how many it took (all of them when the sequence goes on past the chunk).
std::size_t interpretEscapeRun(Terminal& terminal, ByteView bytes);
// Alt-O: none -> ANSI -> VT52 -> none.
void cycleTerminalType(EmulationState& state);

}  // namespace corvane
