// Sending a batch of files with ZMODEM: ZRQINIT (four at most) until the receiver's
// ZRINIT, then for each file ZFILE and the data streamed from the position the receiver
// asks for, with its buffer size honoured and a window of unacknowledged bytes; ZFIN at
// the end.
#pragma once
#include <memory>

#include "transfer/protocol.h"

namespace corvane {

std::unique_ptr<TransferProtocol> makeZmodemSender(ProtocolHost& host, FileSource& source, long lineSpeed);

}  // namespace corvane
