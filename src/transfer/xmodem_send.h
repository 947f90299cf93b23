// Sending a file with the XMODEM checksum protocol: from the receiver's first NAK, block
// by block (each re-sent on NAK or silence), then the EOT, until that is acknowledged.
#pragma once
#include <memory>

#include "transfer/protocol.h"

namespace corvane {

// The file comes from the source in 128-byte blocks, the last filled up with NULs; an
// empty file still goes as one block.
std::unique_ptr<TransferProtocol> makeXmodemSender(ProtocolHost& host, FileSource& source, long lineSpeed);

}  // namespace corvane
