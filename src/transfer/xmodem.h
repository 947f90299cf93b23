// The XMODEM protocols as the file options name them: their two directions.
#pragma once
#include "transfer/protocol.h"
#include "transfer/xmodem_receive.h"
#include "transfer/xmodem_send.h"

namespace corvane {

// Row 25 shows what it always showed for it.
inline constexpr ProtocolKind kXmodem{"XMODEM", makeXmodemReceiver, makeXmodemSender, false};

// "=C": CRC-16, 128-byte blocks; "=K": XMODEM-1K (received as "=C").
inline constexpr ProtocolKind kXmodemCrc{"XMODEM-CRC", makeXmodemCrcReceiver, makeXmodemCrcSender};
inline constexpr ProtocolKind kXmodem1k{"XMODEM-1K", makeXmodemCrcReceiver, makeXmodem1kSender};

}  // namespace corvane
