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
void printoutOn(Terminal& terminal) {
  EmulationHost& host = terminal.host;
  const PrinterEchoSettings echo = host.printerEcho();
  terminal.modes.printoutActive = true;
  announce(terminal.screen, echo.onText);
  if (echo.slotLent) return;
  try {
    std::unique_ptr<PrinterOutput>& slot = host.printerSlot();
    closePrinter(slot);
    slot = host.printers().openPrinter(echo.port);
    slot->printText(echo.init);
  } catch (const Failure& f) {
    host.reportPrinterFailure(f);
  }
}

void printoutOff(Terminal& terminal) {
  EmulationHost& host = terminal.host;
  terminal.modes.printoutActive = false;
  announce(terminal.screen, host.printerEcho().offText);
  try {
    closePrinter(host.printerSlot());
  } catch (const Failure& f) {
    host.reportPrinterFailure(f);
  }
}

void printScreen(Terminal& terminal) {
  try {
    printScreenService(terminal.screen, terminal.host.printers());
  } catch (const Failure& f) {
    terminal.host.reportPrinterFailure(f);
  }
}

}  // namespace corvane
