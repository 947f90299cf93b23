#include "emulation/printout.h"

#include "core/error_handler.h"
#include "core/file_slots.h"
#include "core/screen_text.h"
#include "platform/print_screen.h"

namespace corvane {

// While a transmission runs its file holds the printer slot: the printer is opened
// when the transmission ends (reopenPrinterSlot), not now.
void printoutOn(Session& session) {
  session.state.printoutActive = true;
  printLine(session, session.edition.printoutOnText);
  if (session.state.transmitting) return;
  try {
    closeSlot(session.printerSlot);
    session.printerSlot = session.platform.printers().openPrinter(session.defaults.printPort);
    session.printerSlot->printText(session.defaults.printInit);
  } catch (const Failure& f) {
    recover(session, f, FailureSite::PrinterOutput, ResumePoint::AbandonPrinting);
  }
}

void printoutOff(Session& session) {
  session.state.printoutActive = false;
  printLine(session, session.edition.printoutOffText);
  try {
    closeSlot(session.printerSlot);
  } catch (const Failure& f) {
    recover(session, f, FailureSite::PrinterOutput, ResumePoint::AbandonPrinting);
  }
}

void printScreen(Session& session) {
  try {
    printScreenService(session.screen(), session.platform.printers());
  } catch (const Failure& f) {
    recover(session, f, FailureSite::PrinterOutput, ResumePoint::AbandonPrinting);
  }
}

}  // namespace corvane
