// The XMODEM block: SOH (STX for 1024 data bytes), the block number modulo 256, its
// complement, 128 data bytes and the 8-bit sum of the data, or with CRC the CRC-16 of
// the data, high byte first; the protocol's control bytes; and the watch for the other
// side's cancel.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"

namespace corvane::xmodem {

inline constexpr char kSoh = 1;
inline constexpr char kStx = 2;
inline constexpr char kEot = 4;
inline constexpr char kAck = 6;
inline constexpr char kNak = 21;
inline constexpr char kCan = 24;
inline constexpr char kCrcStart = 'C';     // the receiver asks for CRC blocks
inline constexpr char kStreamStart = 'G';  // the receiver asks for a stream (YMODEM-g)

inline constexpr std::size_t kDataSize = 128;
inline constexpr std::size_t kBlockSize = kDataSize + 4;
inline constexpr std::size_t kLongDataSize = 1024;

// The whole length of a block that starts with `first` (SOH or STX); 0 for another byte.
std::size_t blockLength(char first, bool crc);

// The sum of the bytes modulo 256.
std::uint8_t checksum(ByteView data);

// The block that carries `data` (at most `size` bytes, 128 or 1024, filled up with
// `pad`) as block `number` (taken modulo 256), with the checksum or the CRC.
Bytes makeBlock(long number, ByteView data, std::size_t size = kDataSize, bool crc = false, char pad = '\0');

// Whether the check at the end of a block's bytes (header, data, check) agrees with its
// data, whatever its header.
bool checkAgrees(ByteView block, bool crc);

// Whether `bytes` hold a block whose complement and check agree, whatever its number;
// a checksum block may come without its SOH (131 bytes).
bool wholeBlock(ByteView bytes, bool crc = false);

// A cancel from the other side is two CANs in a row. The usual one (lrzsz's) is ten
// CANs and then ten backspaces that rub them out on a terminal, and nothing after it.
// The watch is given what arrives, in order, across reads.
class CancelWatch {
 public:
  void reset() { *this = CancelWatch(); }
  void feed(ByteView bytes);
  // Two CANs in a row have come since the reset.
  bool pairSeen() const { return pairSeen_; }
  // And nothing but CANs and backspaces has come since the last such pair: a cancel,
  // unless more follows (in a block's data two CANs are two bytes like any other).
  bool standing() const { return standing_; }

 private:
  bool previousCan_ = false;
  bool pairSeen_ = false;
  bool standing_ = false;
};

}  // namespace corvane::xmodem
