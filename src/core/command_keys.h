// The extended keys of the terminal loop: a key becomes text sent as if typed, or
// runs a command. Keys with no command are ignored.
#pragma once
#include <optional>

#include "core/session.h"

namespace corvane {

// Stores the cursor in savedRow/savedColumn, then acts on the key (in split-screen
// operation the key acts at the receive position kept there instead). Returns the text
// the key stands for (the loop sends it as if typed), or nothing when a command ran
// or the key is ignored.
std::optional<Bytes> dispatchCommandKey(Session& session, Key key);

// The string a macro key stands for: F1-F10 with Shift, Ctrl and Alt (the 40
// function-key strings) and Alt-1..Alt-0 (the temporary Alt-key strings); none for
// any other key.
std::optional<Bytes> keyString(const Session& session, Key key);

}  // namespace corvane
