// ZMODEM as the file options name it ("=Z"): batches of files both ways, streamed with
// CRC-16 or CRC-32, a receive going on from a shorter local file when the sender asks.
#pragma once
#include "transfer/protocol.h"
#include "transfer/zmodem_receive.h"
#include "transfer/zmodem_send.h"

namespace corvane {

inline constexpr ProtocolKind kZmodem{"ZMODEM", makeZmodemReceiver, makeZmodemSender};

}  // namespace corvane
