#include "transfer/zmodem_autostart.h"

#include <cstring>

#include "transfer/zmodem_frame.h"

namespace corvane {

namespace {

using namespace zmodem;

constexpr std::size_t kHexLength = 14;  // type, four bytes, CRC

int hexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

// The header's type when the 14 digits after "B" are a header with a good CRC.
int headerType(ByteView digits) {
  Bytes bytes;
  for (std::size_t i = 0; i < kHexLength; i += 2) {
    const int high = hexValue(digits[i]), low = hexValue(digits[i + 1]);
    if (high < 0 || low < 0) return -1;
    bytes += static_cast<char>(high << 4 | low);
  }
  Bytes check;
  appendHexHeader(check, {static_cast<std::uint8_t>(bytes[0]),
                          {static_cast<std::uint8_t>(bytes[1]), static_cast<std::uint8_t>(bytes[2]),
                           static_cast<std::uint8_t>(bytes[3]), static_cast<std::uint8_t>(bytes[4])}});
  if (check.compare(4, kHexLength, digits.data(), kHexLength) != 0) return -1;
  return static_cast<unsigned char>(bytes[0]);
}

}  // namespace

ZmodemSpot spotZmodemStart(Bytes& carry, ByteView chunk) {
  // Plain text has no ZDLE: one look at the chunk, and at most its last "*" carried.
  if (carry.empty() && std::memchr(chunk.data(), kDle, chunk.size()) == nullptr) {
    if (!chunk.empty() && chunk.back() == kPad) carry = kPad;
    return {};
  }
  const std::size_t carried = carry.size();
  const Bytes text = carry + Bytes(chunk);
  carry.clear();
  for (std::size_t at = text.find(kDle); at != Bytes::npos; at = text.find(kDle, at + 1)) {
    if (at == 0 || text[at - 1] != kPad) continue;
    if (at + 1 < text.size() && text[at + 1] != 'B') continue;
    if (at + 2 + kHexLength > text.size()) {  // the rest comes with the next chunk
      carry = text.substr(at - 1);
      break;
    }
    const int type = headerType(ByteView(text).substr(at + 2, kHexLength));
    if (type != ZRQINIT && type != ZRINIT) continue;
    // From its first pad ("**"), as far as it is in this chunk.
    std::size_t begin = at - 1 >= carried ? at - 1 - carried : 0;
    if (begin > 0 && chunk[begin - 1] == kPad) --begin;
    return {type == ZRQINIT ? ZmodemSpot::Found::Sender : ZmodemSpot::Found::Receiver, begin};
  }
  if (carry.empty() && !text.empty() && text.back() == kPad) carry = kPad;
  return {};
}

}  // namespace corvane
