// The XMODEM checksum block: SOH, the block number modulo 256, its complement, 128
// data bytes and the 8-bit sum of the data; and the protocol's control bytes.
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

}  // namespace corvane::xmodem
