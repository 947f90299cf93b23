// The extended keys of the terminal loop: a key becomes text sent as if typed, or
// runs a command. Keys with no command are ignored.
#pragma once
#include <optional>

#include "session/session.h"

namespace corvane {

// Stores the cursor in savedRow/savedColumn, then acts on the key (in split-screen
// operation the key acts at the receive position kept there instead). Returns the text
// the key stands for (the loop sends it as if typed), or nothing when a command ran
// or the key is ignored.
std::optional<Bytes> dispatchCommandKey(Session& session, Key key);

}  // namespace corvane
