// What ends a ZMODEM transfer from this side: eight CANs, then as many backspaces to
// take them back off a terminal that showed them.
#pragma once
#include "platform/bytes.h"

namespace corvane::zmodem {

inline const Bytes kAbort = Bytes(8, '\x18') + Bytes(8, '\b');

}  // namespace corvane::zmodem
