// Receiving a batch of files with ZMODEM: ZRINIT offers full duplex and CRC-32, each
// ZFILE goes to the sink (which may skip it or go on from a length it has), the data is
// checked subpacket by subpacket and asked for again from the first bad byte with ZRPOS.
// Only hex headers go back. A ZCOMMAND is never executed. Given up from this side, the
// sender is told, and what it still streams is taken off the line until it stops.
#pragma once
#include <memory>

#include "transfer/protocol.h"

namespace corvane {

std::unique_ptr<TransferProtocol> makeZmodemReceiver(ProtocolHost& host, FileSink& sink, long lineSpeed);

}  // namespace corvane
