// What the terminal emulation needs from the program around it, and the one handle
// its operations take.
#pragma once
#include <memory>

#include "platform/bytes.h"
#include "platform/failure.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "platform/serial_line.h"
#include "session/remote_printing.h"
#include "session/terminal_modes.h"

namespace corvane {

// The colour settings that "normal" colours (SGR 0, the column switches) go back to.
struct ColourSettings {
  int foreground = 7, background = 0, highlight = 15;
};

struct PrinterEchoSettings {
  ByteView onText, offText;  // shown when printer echo is switched
  ByteView port, init;       // the printer device and what it is sent when opened
  // A transmission's file holds the printer slot: switching echo leaves the slot alone.
  bool slotLent = false;
};

class EmulationHost {
 public:
  virtual ColourSettings colourSettings() = 0;
  // Row 25 drawn again, after the switch back to 80 columns.
  virtual void drawStatusRow() = 0;
  virtual PrinterEchoSettings printerEcho() = 0;
  virtual Printers& printers() = 0;
  // Where printer echo goes; empty while echo is off or the printer failed.
  virtual std::unique_ptr<PrinterOutput>& printerSlot() = 0;
  // A failure of the printer, told to the program's error handler. May not return:
  // the handler can send the program on elsewhere.
  virtual void reportPrinterFailure(const Failure& failure) = 0;
  // What the remote side may still print in this run, and the time its requests to
  // start a printer command are judged by.
  virtual RemotePrinting& remotePrinting() = 0;
  virtual Micros now() = 0;
  // The remote side's printing has reached its limit (its echo ended already): said
  // once, and what waited for that echo goes with it.
  virtual void remotePrintLimitReached() = 0;

 protected:
  ~EmulationHost() = default;
};

// The emulation works on the session's screen and line and the modes it shares with
// the rest of the program; everything else it asks the host for.
struct Terminal {
  TerminalModes& modes;
  Screen& screen;
  SerialLine& line;
  EmulationHost& host;
};

}  // namespace corvane
