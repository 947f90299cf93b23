// The real printers. "LPT1:", "LPT2:", "LPT3:" and "PRN:" (any case) are the files
// lpt1.prn, lpt2.prn, lpt3.prn and prn.prn of the current directory, appended to;
// "|command" is a command run by /bin/sh that reads the output on its standard input;
// any other name is a file (a DOS name) that the output is appended to.
#pragma once
#include <map>
#include <string>

#include "platform/clock.h"
#include "platform/idle.h"
#include "platform/printer.h"

namespace corvane {

// Failures: a printer that cannot be opened (a command that cannot be started, a file
// that cannot be created) is DeviceTimeout, as for a printer that is not ready; on a
// printer file, ENOSPC (and EDQUOT) is OutOfPaper, any other write error
// DeviceIoError; a command that has ended or stopped reading is DeviceIoError, one
// that takes nothing for the pipe time-out DeviceTimeout; closing waits for the command
// and reports DeviceIoError when it exited with a status other than 0. After a failure
// closing ends the command (its process group) instead of waiting for it, and reports
// nothing more. Both waits, for the pipe to take output and for the command to end, go
// through the program's idle wait, so the screen is drawn and signals are served
// meanwhile. An output destroyed without close() never waits: the command gets the end
// of its input and finishes by itself.
//
// The command runs in a process group of its own with its output and errors thrown
// away, so it can neither draw on the program's terminal nor get its signals. SIGPIPE is
// blocked while the pipe is written to (a pending one that the write raised is taken),
// so the program never dies of a command that has gone.
//
// Widths are kept per device name ("|command" by its exact text), 80 until set, and an
// output takes the width its name has when it is opened. The line break goes in before a
// character that would stand past the width, so a line of exactly that many characters
// and its own CR LF give no empty line. CR and LF start the count again.
class LinuxPrinters : public Printers {
 public:
  // `devicePaths` points device names (such as "LPT1:") at other paths than their .prn
  // files, for tests ("/dev/full" as a printer out of paper).
  LinuxPrinters(Idle& idle, const Clock& clock, const std::map<Bytes, std::string>& devicePaths = {},
                int pipeTimeoutMs = 10000);

  std::unique_ptr<PrinterOutput> openPrinter(ByteView name) override;
  void setPrinterWidth(ByteView name, int columns) override;

 private:
  // The name widths are kept under; BadFileName when it is no printer nor file name.
  Bytes deviceKey(ByteView name) const;

  Idle& idle_;
  const Clock& clock_;
  std::map<Bytes, std::string> files_;
  std::map<Bytes, int> widths_;
  int pipeTimeoutMs_;
};

}  // namespace corvane
