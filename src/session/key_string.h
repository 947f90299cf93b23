// What a macro key types: the key strings kept in the session.
#pragma once
#include <optional>

#include "platform/bytes.h"
#include "platform/keyboard.h"

namespace corvane {

struct Session;

// The string a macro key stands for: F1-F10 with Shift, Ctrl and Alt (the 40
// function-key strings) and Alt-1..Alt-0 (the temporary Alt-key strings); none for
// any other key.
std::optional<Bytes> keyString(const Session& session, Key key);

}  // namespace corvane
