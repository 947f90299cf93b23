// Alt-=: a temporary Alt-digit string typed on row 25 while the terminal goes on
// showing what arrives on the line.
#pragma once
#include <optional>

#include "session/session.h"

namespace corvane {

inline constexpr std::size_t kAltKeyLength = 50;

// Alt-=: the beep and the prompt on row 25, then startAltEntry.
std::optional<Bytes> altKeyEntry(Session& session);
// The digit, then the string up to Enter; row 25 shows the Alt-key strings afterwards.
// Answers an empty text when at least one Alt-key string is set (the loop goes on with
// the line at once), none when all are empty (the loop starts a new pass).
std::optional<Bytes> startAltEntry(Session& session);

}  // namespace corvane
