#include "transfer/xmodem_block.h"

#include "platform/control_codes.h"

namespace corvane::xmodem {

std::uint8_t checksum(ByteView data) {
  unsigned sum = 0;
  for (char c : data) sum += static_cast<unsigned char>(c);
  return static_cast<std::uint8_t>(sum & 0xFF);
}

Bytes makeBlock(long number, ByteView data) {
  const auto n = static_cast<std::uint8_t>(number & 0xFF);
  Bytes block;
  block.reserve(kBlockSize);
  block += kSoh;
  block += static_cast<char>(n);
  block += static_cast<char>(255 - n);
  block.append(data.substr(0, kDataSize));
  block.resize(3 + kDataSize, '\0');
  block += static_cast<char>(checksum(ByteView(block).substr(3)));
  return block;
}

bool wholeBlock(ByteView bytes) {
  if (bytes.size() == kBlockSize - 1) return wholeBlock(Bytes(1, kSoh) + Bytes(bytes));
  if (bytes.size() != kBlockSize) return false;
  const auto number = static_cast<std::uint8_t>(bytes[1]);
  const auto complement = static_cast<std::uint8_t>(bytes[2]);
  return complement == (number ^ 0xFF) && checksum(bytes.substr(3, kDataSize)) == static_cast<std::uint8_t>(bytes[kBlockSize - 1]);
}

void CancelWatch::feed(ByteView bytes) {
  for (const char c : bytes) {
    if (c == kCan) {
      if (previousCan_) pairSeen_ = standing_ = true;
      previousCan_ = true;
      continue;
    }
    previousCan_ = false;
    if (c != kBackspace) standing_ = false;
  }
}

}  // namespace corvane::xmodem
