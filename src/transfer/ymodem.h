// YMODEM batch ("=Y") and YMODEM-g ("=G"): the files of a batch, each announced in
// block 0 with its name, length, time and mode, sent in CRC blocks of 1024 (the tail in
// 128-byte ones) and ended with EOT; an empty block 0 ends the batch. YMODEM-g streams
// the blocks with no acknowledgement but the EOT's, and gives up at the first error.
#pragma once
#include <memory>

#include "transfer/protocol.h"

namespace corvane {

// The receiver asks with 'C' (YMODEM-g: 'G'); each file goes to the sink as it comes.
std::unique_ptr<TransferProtocol> makeYmodemReceiver(ProtocolHost& host, FileSink& sink, long lineSpeed);
std::unique_ptr<TransferProtocol> makeYmodemGReceiver(ProtocolHost& host, FileSink& sink, long lineSpeed);
// The sender sends the source's files, streaming when the receiver asks with 'G' (both
// answer either).
std::unique_ptr<TransferProtocol> makeYmodemSender(ProtocolHost& host, FileSource& source, long lineSpeed);

inline constexpr ProtocolKind kYmodem{"YMODEM", makeYmodemReceiver, makeYmodemSender};
inline constexpr ProtocolKind kYmodemG{"YMODEM-g", makeYmodemGReceiver, makeYmodemSender};

}  // namespace corvane
