#include "core/file_slots.h"

#include <utility>

#include "platform/failure.h"

namespace corvane {

namespace {

// The slot is empty afterwards even when closing reports a failure.
template <typename T>
void closeSlot(std::unique_ptr<T>& slot) {
  std::unique_ptr<T> open = std::move(slot);
  if (open) open->close();
}

template <typename T>
void closeQuietly(std::unique_ptr<T>& slot) {
  try {
    closeSlot(slot);
  } catch (const Failure&) {
    // The program is ending or recovering: a failed flush has nowhere to be told.
  }
}

}  // namespace

void reopenCapture(Session& session) {
  closeSlot(session.captureSlot);
  if (session.state.captureOn) {
    session.captureSlot = session.platform.files().open(session.state.captureFileName, OpenMode::Append);
  }
}

// The printer shares its slot with the file being transmitted (and with files that
// commands view or delete): while a transmission runs the slot holds its file, opened
// again by name (its record position lives in the transmission), and printer echo is
// suspended.
void reopenPrinterSlot(Session& session) {
  closeSlot(session.printerSlot);
  closeSlot(session.transmitSlot);
  if (session.state.transmitting) {
    session.transmitSlot = session.platform.files().open(session.state.transferFileName, OpenMode::Records);
  } else if (session.state.printoutActive) {
    session.printerSlot = session.platform.printers().openPrinter(session.defaults.printPort);
  }
}

void closeAllSlots(Session& session) {
  closeQuietly(session.captureSlot);
  closeQuietly(session.printerSlot);
  closeQuietly(session.transmitSlot);
}

}  // namespace corvane
