// Split-screen operation: what the user types is collected on row 25 and sent as one
// line on Enter, while received text goes on in rows 1 to 24 from where it left off
// (savedRow, savedColumn hold that receive position while the mode is on).
#pragma once
#include <functional>
#include <optional>

#include "session/session.h"

namespace corvane {

// Ctrl-Home: the mode on or off. The dispatch has stored the cursor in savedRow,
// savedColumn before.
void toggleSplitScreen(Session& session);

// The row-25 line editor, given each key text the terminal would otherwise send:
// Enter sends the line and its carriage return in one write, ESC clears it, Backspace
// takes back the last key text, anything else is added (one column a key text). A key
// text that would make the line longer than 255 bytes beeps and is dropped.
void splitLineKey(Session& session, ByteView keyText);

// Runs a command key while the mode is on: the command works at the receive position
// (so what it prints goes on from the received text, and that is where received text
// continues afterwards), and the cursor goes back to the typing line when it is done.
std::optional<Bytes> besideTypingLine(Session& session, const std::function<std::optional<Bytes>()>& command);

}  // namespace corvane
