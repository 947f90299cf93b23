/*
 * Switches printer echo on and off and prints the screen for the remote side. Echo is kept in two
 * flags of the terminal's modes and in the host's printer slot, and what counts against the remote
 * side's allowance goes through a wrapper around the printer. Failures of the printer are caught
 * here and reported to the host.
 */
#include "emulation/printout.h"

#include <utility>

#include "platform/print_screen.h"

namespace corvane {

namespace {

// The message on a line of its own, as the program's messages are printed.
void announce(Screen& screen, ByteView text) {
  screen.writeText(text);
  screen.writeText("\r");
}

// The slot is empty afterwards even when closing fails.
void closePrinter(std::unique_ptr<PrinterOutput>& slot) {
  std::unique_ptr<PrinterOutput> open = std::move(slot);
  if (open) open->close();
}

}  // namespace

// While a transmission runs its file holds the printer slot: the printer is opened
// when the transmission ends, not now.
void printoutOn(Terminal& terminal, PrintRequester requester) {
  EmulationHost& host = terminal.host;
  TerminalModes& modes = terminal.modes;
  const PrinterEchoSettings echo = host.printerEcho();
  RemotePrinting& allowance = host.remotePrinting();
  const bool fromLine = requester == PrintRequester::Remote;
  // A remote request while the user's echo is on makes usersEcho true and counted false, so
  // printoutByRemote stays false and the init text is not charged. The check on starting a command
  // still applies to it, because the printer is reopened all the same.
  const bool usersEcho = modes.printoutActive && !modes.printoutByRemote;
  const bool counted = fromLine && !usersEcho;
  const bool startsCommand = fromLine && !echo.slotLent && isPrinterCommand(echo.port);
  if (counted && allowance.spent()) return;
  if (startsCommand && !allowance.mayStartCommand(host.now())) return;

  modes.printoutActive = true;
  modes.printoutByRemote = counted;
  announce(terminal.screen, echo.onText);
  if (echo.slotLent) return;
  try {
    std::unique_ptr<PrinterOutput>& slot = host.printerSlot();
    // Closed before the new one is opened, so a failed opening leaves the slot empty.
    closePrinter(slot);
    if (startsCommand) allowance.lastCommandStart = host.now();  // a start that fails counts too
    slot = host.printers().openPrinter(echo.port);
    if (counted) {
      RemotePrinterOutput(*slot, allowance).printText(echo.init);
    } else {
      slot->printText(echo.init);
    }
  } catch (const Failure& f) {
    host.reportPrinterFailure(f);
  }
  // The allowance was not spent on entry, so here it is the init text that used it up.
  if (counted && allowance.spent()) remotePrintLimitReached(terminal);
}

void printoutOff(Terminal& terminal) {
  EmulationHost& host = terminal.host;
  // Both flags drop before the printer is closed, so a failed close still leaves echo off.
  terminal.modes.printoutActive = false;
  terminal.modes.printoutByRemote = false;
  announce(terminal.screen, host.printerEcho().offText);
  try {
    closePrinter(host.printerSlot());
  } catch (const Failure& f) {
    host.reportPrinterFailure(f);
  }
}

void printScreen(Terminal& terminal) {
  EmulationHost& host = terminal.host;
  RemotePrinting& allowance = host.remotePrinting();
  if (allowance.spent()) return;
  try {
    const std::unique_ptr<PrinterOutput> printer = host.printers().openPrinter("LPT1:");
    RemotePrinterOutput counted(*printer, allowance);
    printScreenRows(terminal.screen, counted);
    printer->close();
  } catch (const Failure& f) {
    host.reportPrinterFailure(f);
  }
  if (allowance.spent()) remotePrintLimitReached(terminal);
}

void remotePrintLimitReached(Terminal& terminal) {
  EmulationHost& host = terminal.host;
  TerminalModes& modes = terminal.modes;
  if (modes.printoutActive && modes.printoutByRemote) {
    modes.printoutActive = false;
    modes.printoutByRemote = false;
    try {
      closePrinter(host.printerSlot());
    } catch (const Failure& f) {
      host.reportPrinterFailure(f);
    }
  }
  // The host is told even when no echo was ended, as when a print screen used up the limit.
  host.remotePrintLimitReached();
}

}  // namespace corvane
