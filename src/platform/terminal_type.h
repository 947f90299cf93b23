// Whether the screen can be drawn in the user's terminal at all, decided from its
// terminal description.
#pragma once

namespace corvane {

// The terminal type to draw for: `terminalType`, or $TERM when null. Throws
// std::runtime_error, with a message for the user, when there is none.
const char* terminalTypeName(const char* terminalType);

// A string capability of the terminal whose description ncurses has loaded (the current
// one), such as "Ss"; null when the description has none.
const char* terminalString(const char* capability);

// Throws std::runtime_error, with a message for the user, when the terminal whose
// description ncurses has loaded (the current one) cannot place the cursor: dumb, a
// printing terminal. `name` is its type, for the message.
void requireCursorAddressing(const char* name);

}  // namespace corvane
