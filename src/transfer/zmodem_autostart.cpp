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
  std::uint8_t bytes[5];
  for (std::size_t i = 0; i < kHexLength - 4; i += 2) {
    const int high = hexValue(digits[i]), low = hexValue(digits[i + 1]);
    if (high < 0 || low < 0) return -1;
    bytes[i / 2] = static_cast<std::uint8_t>(high << 4 | low);
  }
  Bytes check;
  appendHexHeader(check, {bytes[0], {bytes[1], bytes[2], bytes[3], bytes[4]}});
  if (check.compare(4, kHexLength, digits.data(), kHexLength) != 0) return -1;
  return bytes[0];
}

// What follows a ZDLE could still be the rest of a header.
bool couldBegin(ByteView rest) {
  if (rest.empty()) return true;
  if (rest[0] != 'B') return false;
  for (const char c : rest.substr(1))
    if (hexValue(c) < 0) return false;
  return true;
}

}  // namespace

ZmodemSpot spotZmodemStart(ByteView text, bool afterPad) {
  // Plain text has no ZDLE: one look at the chunk.
  if (std::memchr(text.data(), kDle, text.size()) == nullptr) return {};
  for (std::size_t at = text.find(kDle); at != ByteView::npos; at = text.find(kDle, at + 1)) {
    const bool padded = at == 0 ? afterPad : text[at - 1] == kPad;
    if (!padded) continue;
    const std::size_t from = at == 0 ? 0 : (at >= 2 && text[at - 2] == kPad ? at - 2 : at - 1);
    if (at + 2 + kHexLength > text.size()) {  // the rest comes with the next chunk
      if (couldBegin(text.substr(at + 1))) return {ZmodemSpot::Found::None, 0, text.size() - from};
      continue;
    }
    if (text[at + 1] != 'B') continue;
    const int type = headerType(text.substr(at + 2, kHexLength));
    if (type == ZRQINIT) return {ZmodemSpot::Found::Sender, from, 0};
    if (type == ZRINIT) return {ZmodemSpot::Found::Receiver, from, 0};
  }
  return {};
}

}  // namespace corvane
