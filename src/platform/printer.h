// Printers opened by device name: "LPT1:".."LPT3:", "PRN:" (files lpt1.prn.. in the
// current directory, appended to) and "|command" (a command reading the output).
#pragma once
#include <memory>

#include "platform/bytes.h"

namespace corvane {

class PrinterOutput {
 public:
  virtual ~PrinterOutput() = default;
  // OutOfPaper, DeviceTimeout or DeviceIoError when the device fails.
  virtual void printText(ByteView bytes) = 0;
  void printLine(ByteView bytes) {
    printText(bytes);
    printText("\r\n");
  }
  // Output flushed; failures as for printText.
  virtual void close() = 0;
};

// A printer name that is a command ("|lp") rather than a device or a file: opening it
// starts the command.
inline bool isPrinterCommand(ByteView name) { return !name.empty() && name[0] == '|'; }

class Printers {
 public:
  virtual ~Printers() = default;
  // "LPT1:".."LPT3:", "PRN:", "|command", or a file name. Fails only as a printer
  // does: DeviceTimeout when it cannot be opened (not ready), OutOfPaper.
  virtual std::unique_ptr<PrinterOutput> openPrinter(ByteView name) = 0;
  // A line break goes in after that many columns (255: never). BadFileName for a name
  // that is no printer nor file name, IllegalFunctionCall for a width outside 1-255.
  virtual void setPrinterWidth(ByteView name, int columns) = 0;
};

}  // namespace corvane
