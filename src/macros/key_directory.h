// Alt-J / Alt-K: the 40 function-key strings in a box on the right half of the screen,
// ten at a time, each revised on the spot and written to corvane.key at once.
#pragma once
#include "session/session.h"

namespace corvane {

void keyDirectory(Session& session);

}  // namespace corvane
