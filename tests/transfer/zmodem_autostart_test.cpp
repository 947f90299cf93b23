// Spotting a remote sz's or rz's first header in received text: in one chunk or split
// anywhere over two, with the text before it kept and a possible beginning held back;
// look-alikes (a bad CRC, upper-case hex, another header type) are left as text.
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
    std::size_t begin, held;
  };
  const Case cases[] = {
      {"rz\r" + hexHeader(zmodem::ZRQINIT), Found::Sender, 3, 0},
      {"$ rz\r\n" + hexHeader(zmodem::ZRINIT, 0x23), Found::Receiver, 6, 0},
      {hexHeader(zmodem::ZRQINIT), Found::Sender, 0, 0},
      {"plain text, no header", Found::None, 0, 0},
      {"**\x18" "B00000000000001\r\x8a", Found::None, 0, 0},  // its CRC is wrong
      {"**\x18" "B0100000023BE50\r\x8a", Found::None, 0, 0},  // lrzsz writes lower-case
      {hexHeader(zmodem::ZFIN), Found::None, 0, 0},
      {"text **\x18" "B0000", Found::None, 0, 8},  // held back: it may be a header
      {"text **\x18" "Bxyz", Found::None, 0, 0},   // it cannot
  };
  for (const Case& c : cases) {
    const ZmodemSpot spot = spotZmodemStart(c.text, false);
    EXPECT_EQ(spot.found, c.found) << c.text;
    EXPECT_EQ(spot.begin, c.begin) << c.text;
    EXPECT_EQ(spot.held, c.held) << c.text;
  }
}

// As the incoming path runs it: what is held back goes in front of the next chunk.
TEST(ZmodemSpotting, AHeaderSplitAnywhereOverTwoChunksIsFoundAndNeverShown) {
  const Bytes before = "login ok\r\n";
  const Bytes text = before + hexHeader(zmodem::ZRQINIT);
  for (std::size_t cut = 1; cut < text.size(); ++cut) {
    Bytes shown;
    Bytes held;
    bool afterPad = false;
    Found found = Found::None;
    for (const ByteView piece : {ByteView(text).substr(0, cut), ByteView(text).substr(cut)}) {
      if (found != Found::None) break;
      Bytes chunk = held + Bytes(piece);
      held.clear();
      const ZmodemSpot spot = spotZmodemStart(chunk, afterPad);
      found = spot.found;
      if (found != Found::None) {
        chunk.resize(spot.begin);
      } else {
        held = chunk.substr(chunk.size() - spot.held);
        chunk.resize(chunk.size() - spot.held);
      }
      if (!chunk.empty()) afterPad = chunk.back() == '*';
      shown += chunk;
    }
    EXPECT_EQ(found, Found::Sender) << cut;
    // Split right after its first pad or between the two, a pad may have shown.
    EXPECT_TRUE(shown == before || (cut > before.size() && cut <= before.size() + 2 && shown.rfind(before, 0) == 0 &&
                                    shown.find_first_not_of('*', before.size()) == Bytes::npos))
        << cut << " " << shown;
  }
}

}  // namespace
}  // namespace corvane
