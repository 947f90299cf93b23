// The line input every prompt uses, and the small text helpers beside it.
#pragma once
#include "session/session.h"

namespace corvane {

// Reads a line of at most maxLength bytes (0 means 255). The continuing form starts
// from text the caller has already shown.
Bytes readLine(Session& session, int maxLength);
Bytes readLineContinuing(Session& session, int maxLength, ByteView start);
// Shows text the way readLine echoes what is typed: a byte above 31 and ESC as
// themselves, a carriage return as the C/R substitute, any other control byte as the
// letter 64 places higher in the highlight colour. One cell a byte.
void showTyped(Session& session, ByteView text);
// Codes 29, 32, 29: the character left of the cursor blanked, the cursor on it.
void eraseLeft(Session& session);

}  // namespace corvane
