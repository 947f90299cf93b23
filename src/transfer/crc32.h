// The CRC-32 of ZMODEM (and of zip and Ethernet): the reflected polynomial 0xEDB88320,
// started at all ones and inverted at the end; check value 0xCBF43926 for "123456789".
#pragma once
#include <array>
#include <cstdint>

#include "platform/bytes.h"

namespace corvane {

namespace crc32_detail {
constexpr std::array<std::uint32_t, 256> makeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
inline constexpr std::array<std::uint32_t, 256> kTable = makeTable();
}  // namespace crc32_detail

// Goes on from `crc` (a running value, not yet inverted): start with 0xFFFFFFFF and
// invert the last result.
constexpr std::uint32_t crc32Update(std::uint32_t crc, ByteView bytes) {
  for (const char byte : bytes) crc = crc32_detail::kTable[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
  return crc;
}
constexpr std::uint32_t crc32(ByteView bytes) { return ~crc32Update(0xFFFFFFFFu, bytes); }

}  // namespace corvane
