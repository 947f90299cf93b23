#include "session/file_slots.h"

namespace corvane {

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
    session.transmitSlot = session.platform.files().open(session.state.transferFileName, OpenMode::Input);
  } else if (session.state.printoutActive) {
    session.printerSlot = session.platform.printers().openPrinter(session.defaults.printPort);
  }
}

void closeAllSlots(Session& session) {
  closeSlotQuietly(session.captureSlot);
  closeSlotQuietly(session.printerSlot);
  closeSlotQuietly(session.transmitSlot);
}

}  // namespace corvane
