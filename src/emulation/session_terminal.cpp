/*
 * Answers the emulation's questions and requests out of the session. Settings are read afresh at
 * each call, so a change in the session's state counts from the next one, while the printers, the
 * output slot and the remote printing state go out by reference: what the emulation does to them
 * it does to the session's own.
 */
#include "emulation/session_terminal.h"

#include "session/error_handler.h"
#include "session/status_line.h"

namespace corvane {

ColourSettings SessionTerminal::colourSettings() {
  const SessionState& st = session_.state;
  return {st.foreground, st.background, st.highlight};
}

void SessionTerminal::drawStatusRow() { drawStatusLine(session_); }

PrinterEchoSettings SessionTerminal::printerEcho() {
  return {session_.edition.printoutOnText, session_.edition.printoutOffText, session_.defaults.printPort,
          session_.defaults.printInit, session_.state.transmitting};
}

Printers& SessionTerminal::printers() { return session_.platform.printers(); }

std::unique_ptr<PrinterOutput>& SessionTerminal::printerSlot() { return session_.printerSlot; }

void SessionTerminal::reportPrinterFailure(const Failure& failure) {
  recover(session_, failure, FailureSite::PrinterOutput, ResumePoint::AbandonPrinting);
}

RemotePrinting& SessionTerminal::remotePrinting() { return session_.remotePrinting; }

Micros SessionTerminal::now() { return session_.platform.clock().now(); }

// Text kept for an echo that has ended would go to the next printout.
void SessionTerminal::remotePrintLimitReached() {
  // Dropped only with no printout active, as an active one still gathers its text here.
  if (!session_.state.printoutActive) session_.state.printBuffer.clear();
  noteRemotePrintLimit(session_);
}

}  // namespace corvane
