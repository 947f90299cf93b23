// Alt-=: a temporary Alt-digit string typed on row 25 while the terminal goes on
// showing what arrives on the line.
#pragma once
#include <optional>

#include "core/session.h"

namespace corvane {

inline constexpr std::size_t kAltKeyLength = 50;

// The prompt, the digit, the string up to Enter; row 25 shows the Alt-key strings
// afterwards. Answers an empty text when at least one Alt-key string is set (the loop
// goes on with the line at once), none when all are empty (the loop starts a new pass).
std::optional<Bytes> altKeyEntry(Session& session);

}  // namespace corvane
