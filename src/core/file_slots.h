// Re-opening the shared file slots after a command borrowed them.
#pragma once
#include "core/session.h"

namespace corvane {

void reopenCapture(Session& session);
void reopenPrinterSlot(Session& session);
// Closes a slot, reporting nothing (used when the program ends or recovers).
void closeAllSlots(Session& session);

}  // namespace corvane
