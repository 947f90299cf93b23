// Sending a file with the XMODEM checksum protocol: from the receiver's first NAK, block
// by block (each re-sent on NAK or silence), then the EOT, until that is acknowledged.
#pragma once
#include <memory>

#include "transfer/protocol.h"

namespace corvane {

// The file comes from the source in 128-byte blocks, the last filled up with NULs; an
// empty file still goes as one block.
std::unique_ptr<TransferProtocol> makeXmodemSender(ProtocolHost& host, FileSource& source, long lineSpeed);

// The same with CRC blocks when the receiver starts with 'C' (the checksum on NAK).
std::unique_ptr<TransferProtocol> makeXmodemCrcSender(ProtocolHost& host, FileSource& source, long lineSpeed);

// XMODEM-1K: with CRC, 1024-byte blocks (STX) while the file has 1024 bytes left, its
// tail in 128-byte blocks.
std::unique_ptr<TransferProtocol> makeXmodem1kSender(ProtocolHost& host, FileSource& source, long lineSpeed);

}  // namespace corvane
