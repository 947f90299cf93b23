/*
 * Copies the screen model's rows to a printer, opening and closing the device around them.
 */
#include "platform/print_screen.h"

namespace corvane {

void printScreenService(const Screen& screen, Printers& printers) {
  std::unique_ptr<PrinterOutput> printer = printers.openPrinter("LPT1:");
  printScreenRows(screen, *printer);
  printer->close();
}

void printScreenRows(const Screen& screen, PrinterOutput& printer) {
  for (int row = 1; row <= Screen::kRows; ++row) {
    Bytes line;
    for (int column = 1; column <= screen.width(); ++column) line += static_cast<char>(screen.cellChar(row, column));
    printer.printLine(line);
  }
}

}  // namespace corvane
