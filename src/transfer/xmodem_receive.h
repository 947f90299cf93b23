// Receiving a file with the XMODEM checksum protocol: 128-byte blocks asked for with
// NAK, checked, stored and acknowledged with ACK, up to the EOT.
#pragma once
#include <memory>

#include "transfer/protocol.h"

namespace corvane {

// Each verified block goes to the sink as it comes. A lone EOT or CAN is taken once the
// line has been quiet for 30 characters at `lineSpeed`.
std::unique_ptr<TransferProtocol> makeXmodemReceiver(ProtocolHost& host, FileSink& sink, long lineSpeed);

// The same asking for CRC blocks with 'C' (after three unanswered, with NAK for the
// checksum's); 128- and 1024-byte blocks (STX) are taken alike.
std::unique_ptr<TransferProtocol> makeXmodemCrcReceiver(ProtocolHost& host, FileSink& sink, long lineSpeed);

}  // namespace corvane
