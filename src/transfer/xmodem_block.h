// The XMODEM checksum block: SOH, the block number modulo 256, its complement, 128
// data bytes and the 8-bit sum of the data; the protocol's control bytes; and the
// watch for the other side's cancel.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"

namespace corvane::xmodem {

inline constexpr char kSoh = 1;
inline constexpr char kEot = 4;
inline constexpr char kAck = 6;
inline constexpr char kNak = 21;
inline constexpr char kCan = 24;

inline constexpr std::size_t kDataSize = 128;
inline constexpr std::size_t kBlockSize = kDataSize + 4;

// The sum of the bytes modulo 256.
std::uint8_t checksum(ByteView data);

// The block that carries `data` (at most 128 bytes, filled up with NULs) as block
// `number` (taken modulo 256).
Bytes makeBlock(long number, ByteView data);

// Whether `bytes` (132 of them, or 131 without the SOH) hold a block whose complement
// and checksum agree, whatever its number.
bool wholeBlock(ByteView bytes);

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
