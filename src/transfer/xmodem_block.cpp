#include "transfer/xmodem_block.h"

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

}  // namespace corvane::xmodem
