#include "emulation/printout.h"

#include <utility>

#include "core/error_handler.h"
#include "core/screen_text.h"
#include "platform/print_screen.h"

namespace corvane {

namespace {

void closePrinter(Session& session) {
  std::unique_ptr<PrinterOutput> printer = std::move(session.printerSlot);
  if (printer) printer->close();
}

}  // namespace

// While a transmission runs its file holds the printer slot: the printer is opened
// when the transmission ends (reopenPrinterSlot), not now.
void printoutOn(Session& session) {
  session.state.printoutActive = true;
  printLine(session, session.edition.printoutOnText);
  if (session.state.transmitting) return;
  try {
    closePrinter(session);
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
    closePrinter(session);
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
