// The shared file slots: closing them, and re-opening them after a command borrowed them.
#pragma once
#include <memory>
#include <utility>

#include "platform/failure.h"
#include "session/session.h"

namespace corvane {

// Closes what the slot holds; the slot is empty afterwards even when closing fails.
template <typename T>
void closeSlot(std::unique_ptr<T>& slot) {
  std::unique_ptr<T> open = std::move(slot);
  if (open) open->close();
}

// closeSlot where a failure to close has nowhere to be told (the program is ending,
// or the device is being given up on).
template <typename T>
void closeSlotQuietly(std::unique_ptr<T>& slot) {
  try {
    closeSlot(slot);
  } catch (const Failure&) {
  }
}

void reopenCapture(Session& session);
void reopenPrinterSlot(Session& session);
// Closes every slot, reporting nothing (used when the program ends or recovers).
void closeAllSlots(Session& session);

}  // namespace corvane
