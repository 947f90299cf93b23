// VT52 and ANSI escape sequences received from the line.
#pragma once
#include <cstdint>

#include "core/session.h"

namespace corvane {

// Called with each received byte while state.inEscape is set.
void interpretEscape(Session& session, std::uint8_t c);
// Alt-O: none -> ANSI -> VT52 -> none.
void cycleTerminalType(Session& session);

}  // namespace corvane
