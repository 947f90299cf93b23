// The CRC-16 of XMODEM and YMODEM blocks: polynomial 0x1021, initial value 0, no
// reflection ("123456789" gives 0x31C3), sent high byte first. Table-driven.
#pragma once
#include <array>
#include <cstdint>

#include "platform/bytes.h"

namespace corvane {

namespace crc16_detail {
constexpr std::array<std::uint16_t, 256> makeTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    table[i] = static_cast<std::uint16_t>(crc);
  }
  return table;
}
inline constexpr std::array<std::uint16_t, 256> kTable = makeTable();
}  // namespace crc16_detail

// Continues `crc` over `data`.
constexpr std::uint16_t crc16(ByteView data, std::uint16_t crc = 0) {
  for (const char c : data)
    crc = static_cast<std::uint16_t>((crc << 8) ^ crc16_detail::kTable[((crc >> 8) ^ static_cast<unsigned char>(c)) & 0xFF]);
  return crc;
}

}  // namespace corvane
