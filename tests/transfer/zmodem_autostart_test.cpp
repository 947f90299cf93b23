// Spotting a remote sz's or rz's first header in received text: in one chunk or split
// anywhere over two, with the text before it kept; look-alikes (a bad CRC, upper-case
// hex, another header type) are left as text.
#include <gmock/gmock.h>

#include "transfer/zmodem_autostart.h"
#include "transfer/zmodem_frame.h"

namespace corvane {
namespace {

using Found = ZmodemSpot::Found;

Bytes hexHeader(std::uint8_t type, std::uint8_t f0 = 0) {
  Bytes out;
  zmodem::appendHexHeader(out, zmodem::Header::flags(type, f0));
  return out;
}

TEST(ZmodemSpotting, TheSendersAndTheReceiversFirstHeaders) {
  struct Case {
    Bytes text;
    Found found;
    std::size_t begin;
  };
  const Case cases[] = {
      {"rz\r" + hexHeader(zmodem::ZRQINIT), Found::Sender, 3},
      {"$ rz\r\n" + hexHeader(zmodem::ZRINIT, 0x23), Found::Receiver, 6},
      {hexHeader(zmodem::ZRQINIT), Found::Sender, 0},
      {"plain text, no header", Found::None, 0},
      {"**\x18" "B00000000000001\r\x8a", Found::None, 0},  // its CRC is wrong
      {"**\x18" "B0100000023BE50\r\x8a", Found::None, 0},  // lrzsz writes lower-case
      {hexHeader(zmodem::ZFIN), Found::None, 0},
  };
  for (const Case& c : cases) {
    Bytes carry;
    const ZmodemSpot spot = spotZmodemStart(carry, c.text);
    EXPECT_EQ(spot.found, c.found) << c.text;
    if (c.found != Found::None) {
      EXPECT_EQ(spot.begin, c.begin) << c.text;
    }
  }
}

TEST(ZmodemSpotting, AHeaderSplitAnywhereOverTwoChunks) {
  const Bytes text = "login ok\r\n" + hexHeader(zmodem::ZRQINIT);
  for (std::size_t cut = 1; cut < text.size(); ++cut) {
    Bytes carry;
    const ZmodemSpot first = spotZmodemStart(carry, ByteView(text).substr(0, cut));
    const ZmodemSpot second = spotZmodemStart(carry, ByteView(text).substr(cut));
    const bool inFirst = first.found == Found::Sender;
    EXPECT_TRUE(inFirst || second.found == Found::Sender) << cut;
    // Found once the 14 digits are in, with the text before it where it was.
    if (inFirst) {
      EXPECT_EQ(first.begin, 10u) << cut;
    } else {
      EXPECT_EQ(second.begin, cut <= 10 ? 10 - cut : 0) << cut;
    }
  }
}

}  // namespace
}  // namespace corvane
