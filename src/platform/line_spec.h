// The device specification of the serial line: "COM1:300,E,7,1,CS,DS".
#pragma once
#include <string>

#include "platform/bytes.h"

namespace corvane {

struct LineSpec {
  std::string devicePath;  // "/dev/ttyS0" for "COM1:", the named device for "/dev/...:"
  Bytes portName;          // as written, with its colon: "COM1:"
  bool builtInModem = false;  // "MODEM:": the program's own modem, no device (path empty)
  long baud = 300;
  char parity = 'E';       // E O N M S
  int dataBits = 7;        // 4-8
  int stopBits = 1;        // 1-2
  int ctsWaitMs = 1000;    // 0 when the options hold "CS" without a number; "CSn": n
  int dsrWaitMs = 1000;    // the same for "DS"
};

// Parses "PORT:baud,parity,data,stop[,options...]"; empty parity, data or stop fields
// take E, 7, 1; a malformed specification fails with BadFileName.
LineSpec parseLineSpec(ByteView spec);

}  // namespace corvane
