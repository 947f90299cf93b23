/*
 * Builds blocks, verifies received ones and spots a cancel in the incoming bytes. The check covers
 * the data from offset 3 on, not the three header bytes. wholeBlock tests length and complement,
 * then leaves the check to checkAgrees, which ignores the header; CancelWatch keeps its state
 * between calls, so a pair of CANs split across two reads still counts.
 */
#include "transfer/xmodem_block.h"

#include "platform/control_codes.h"
#include "transfer/crc16.h"

namespace corvane::xmodem {

std::uint8_t checksum(ByteView data) {
  unsigned sum = 0;
  for (char c : data) sum += static_cast<unsigned char>(c);
  return static_cast<std::uint8_t>(sum & 0xFF);
}

// Three header bytes, the data and the check: 132 for SOH with a checksum, 133 with CRC, 1029 for
// STX with CRC.
std::size_t blockLength(char first, bool crc) {
  const std::size_t check = crc ? 2 : 1;
  if (first == kSoh) return 3 + kDataSize + check;
  if (first == kStx) return 3 + kLongDataSize + check;
  return 0;
}

Bytes makeBlock(long number, ByteView data, std::size_t size, bool crc, char pad) {
  const auto n = static_cast<std::uint8_t>(number & 0xFF);
  Bytes block;
  block.reserve(size + 5);
  block += size == kLongDataSize ? kStx : kSoh;
  block += static_cast<char>(n);
  block += static_cast<char>(255 - n);
  block.append(data.substr(0, size));
  // Padding goes in before the check is computed, so the check covers it too.
  block.resize(3 + size, pad);
  const ByteView payload = ByteView(block).substr(3);
  if (crc) {
    const std::uint16_t value = crc16(payload);
    block += static_cast<char>(value >> 8);
    block += static_cast<char>(value & 0xFF);
  } else {
    block += static_cast<char>(checksum(payload));
  }
  return block;
}

bool wholeBlock(ByteView bytes, bool crc) {
  // With its SOH restored the block has 132 bytes, so this calls itself just once.
  if (!crc && bytes.size() == kBlockSize - 1) return wholeBlock(Bytes(1, kSoh) + Bytes(bytes));
  if (bytes.empty() || bytes.size() != blockLength(bytes[0], crc)) return false;
  const auto number = static_cast<std::uint8_t>(bytes[1]);
  const auto complement = static_cast<std::uint8_t>(bytes[2]);
  if (complement != (number ^ 0xFF)) return false;
  return checkAgrees(bytes, crc);
}

bool checkAgrees(ByteView block, bool crc) {
  const std::size_t check = crc ? 2 : 1;
  // Keeps the unsigned subtraction below from wrapping on short input.
  if (block.size() < 3 + check) return false;
  const ByteView data = block.substr(3, block.size() - 3 - check);
  if (crc) {
    const unsigned sent = static_cast<unsigned>(static_cast<std::uint8_t>(block[block.size() - 2])) << 8 |
                          static_cast<std::uint8_t>(block[block.size() - 1]);
    return crc16(data) == sent;
  }
  return checksum(data) == static_cast<std::uint8_t>(block.back());
}

void CancelWatch::feed(ByteView bytes) {
  for (const char c : bytes) {
    if (c == kCan) {
      // CAN CAN backspace leaves both flags set; CAN CAN 'A' clears standing_ but keeps pairSeen_.
      if (previousCan_) pairSeen_ = standing_ = true;
      previousCan_ = true;
      continue;
    }
    previousCan_ = false;
    if (c != kBackspace) standing_ = false;
  }
}

}  // namespace corvane::xmodem
