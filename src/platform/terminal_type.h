// Whether the screen can be drawn in the user's terminal at all, decided from its
// terminal description alone.
#pragma once
#include <cstdio>

namespace corvane {

// Throws std::runtime_error, with a message for the user, when the terminal type
// (`terminalType`, or $TERM when null) is unknown or cannot place the cursor (dumb, a
// printing terminal). Writes nothing to the terminal and leaves its mode alone, so it
// can run before anything else touches the terminal. `out` is the terminal that would
// be drawn into.
void requireUsableTerminal(std::FILE* out, const char* terminalType = nullptr);

}  // namespace corvane
