// The XMODEM checksum protocol as the file options name it ("=X"): its two directions.
#pragma once
#include "transfer/protocol.h"
#include "transfer/xmodem_receive.h"
#include "transfer/xmodem_send.h"

namespace corvane {

// Row 25 shows what it always showed for it.
inline constexpr ProtocolKind kXmodem{"XMODEM", makeXmodemReceiver, makeXmodemSender, false};

}  // namespace corvane
