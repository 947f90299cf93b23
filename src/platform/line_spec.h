// The device specification of the serial line: "COM1:300,E,7,1,CS,DS".
#pragma once
#include <string>

#include "platform/bytes.h"

namespace corvane {

struct LineSpec {
  std::string devicePath;  // "/dev/ttyS0" for "COM1:", the named device for "/dev/...:"
  Bytes portName;          // as written, with its colon: "COM1:"
  long baud = 300;
  char parity = 'E';       // E O N M S
  int dataBits = 7;        // 5-8
  int stopBits = 1;        // 1-2
  bool waitForCts = true;  // false when the options hold "CS" without a number
  bool waitForDsr = true;  // false when the options hold "DS" without a number
};

// Parses a specification; a malformed one fails with BadFileName.
LineSpec parseLineSpec(ByteView spec);

}  // namespace corvane
