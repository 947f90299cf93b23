// The CRC-32 of ZMODEM (and of zip and Ethernet): the reflected polynomial 0xEDB88320,
// started at all ones and inverted at the end; check value 0xCBF43926 for "123456789".
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"

namespace corvane {

namespace crc32_detail {
// Eight tables, for eight bytes at a step ("slicing by 8"): table k gives the CRC of a
// byte followed by k zero bytes.
constexpr std::array<std::array<std::uint32_t, 256>, 8> makeTables() {
  std::array<std::array<std::uint32_t, 256>, 8> tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t n = 0; n < 256; ++n) tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
  return tables;
}
inline constexpr auto kTables = makeTables();
constexpr std::uint32_t byteAt(ByteView bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }
}  // namespace crc32_detail

// Goes on from `crc` (a running value, not yet inverted): start with 0xFFFFFFFF and
// invert the last result.
constexpr std::uint32_t crc32Update(std::uint32_t crc, ByteView bytes) {
  using crc32_detail::byteAt;
  const auto& t = crc32_detail::kTables;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    crc ^= byteAt(bytes, i) | byteAt(bytes, i + 1) << 8 | byteAt(bytes, i + 2) << 16 | byteAt(bytes, i + 3) << 24;
    crc = t[7][crc & 0xFF] ^ t[6][(crc >> 8) & 0xFF] ^ t[5][(crc >> 16) & 0xFF] ^ t[4][crc >> 24] ^
          t[3][byteAt(bytes, i + 4)] ^ t[2][byteAt(bytes, i + 5)] ^ t[1][byteAt(bytes, i + 6)] ^
          t[0][byteAt(bytes, i + 7)];
  }
  for (; i < bytes.size(); ++i) crc = t[0][(crc ^ byteAt(bytes, i)) & 0xFF] ^ (crc >> 8);
  return crc;
}
constexpr std::uint32_t crc32(ByteView bytes) { return ~crc32Update(0xFFFFFFFFu, bytes); }

}  // namespace corvane
