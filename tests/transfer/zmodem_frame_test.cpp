// ZMODEM's frames: the CRCs' check values, headers byte for byte as lrzsz writes them,
// the escapes, and the reader taking back what was written, whole or spoilt.
#include <gmock/gmock.h>

#include "transfer/crc16.h"
#include "transfer/crc32.h"
#include "transfer/zmodem_frame.h"

namespace corvane::zmodem {
namespace {

using Item = Reader::Item;

// The data grows by one byte after each comparison, so lengths 0 to 39 are checked, the empty
// input among them: there the register stays all ones and its inverse, 0, must come back.
TEST(ZmodemCrc, CheckValueAndEveryLengthAgainstTheBitwiseForm) {
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
  Bytes data;
  for (int i = 0; i < 40; ++i) {
    std::uint32_t bitwise = 0xFFFFFFFFu;
    for (const char c : data) {
      // The cast keeps a byte above 127 from being sign-extended where char is signed, which would
      // flip the upper 24 bits of the register too.
      bitwise ^= static_cast<unsigned char>(c);
      for (int k = 0; k < 8; ++k) bitwise = (bitwise & 1) ? 0xEDB88320u ^ (bitwise >> 1) : bitwise >> 1;
    }
    EXPECT_EQ(crc32(data), ~bitwise) << i;
    data += static_cast<char>(i * 37 + 11);
  }
}

TEST(ZmodemHeader, HexHeadersAsLrzszWritesThem) {
  struct Case {
    Header header;
    Bytes wire;
  };
  // After the B come the type, the four header bytes and the CRC, two hex digits a byte: 01,
  // 00000023, be50 for ZRINIT. The literals are split because a hex escape would take the B and
  // the digits after it as its own.
  const Case cases[] = {
      {Header::at(ZRQINIT, 0), Bytes("**\x18" "B00000000000000\r\x8a\x11")},
      {Header::flags(ZRINIT, kCanFdx | kCanOvio | kCanFc32), Bytes("**\x18" "B0100000023be50\r\x8a\x11")},
      // No XON after ZACK and ZFIN.
      {Header::at(ZFIN, 0), Bytes("**\x18" "B0800000000022d\r\x8a")},
  };
  for (const Case& c : cases) {
    Bytes out;
    appendHexHeader(out, c.header);
    EXPECT_EQ(out, c.wire) << int(c.header.type);
  }
}

TEST(ZmodemHeader, PositionsLeastSignificantByteFirst) {
  // Positions and flags share the same four bytes from opposite ends: a position starts with its
  // low byte in bytes[0], while the flag f0 is the last byte, bytes[3].
  const Header header = Header::at(ZRPOS, 0x12345678);
  EXPECT_THAT(header.bytes, ::testing::ElementsAre(0x78, 0x56, 0x34, 0x12));
  EXPECT_EQ(header.position(), 0x12345678);
  EXPECT_EQ(Header::flags(ZFILE, kConvResume).f0(), kConvResume);
  EXPECT_EQ(Header::flags(ZFILE, kConvResume).bytes[3], kConvResume);
}

TEST(ZmodemEscape, ExactlyTheBytesLrzszExpects) {
  struct Case {
    Bytes in, out;
    bool controls;
  };
  // An escaped byte is sent as ZDLE and the byte with bit 0x40 flipped: 0x11 becomes Q, 0x91
  // becomes 0xd1. A carriage return, with or without its high bit, is escaped only after @ or
  // 0xc0, unless all controls are asked for.
  const Case cases[] = {
      {"\x18", "\x18X", false},
      {"\x10\x90\x11\x91\x13\x93", "\x18P\x18\xd0\x18Q\x18\xd1\x18S\x18\xd3", false},
      {"\r\x8d\x01\x7f\xff*", "\r\x8d\x01\x7f\xff*", false},  // left as they are
      {"@\r", "@\x18M", false},
      {"\xc0\x8d", "\xc0\x18\xcd", false},
      {"\x01\x1b\x81", "\x18" "A\x18[\x18\xc1", true},  // every control character, when asked
  };
  for (const Case& c : cases) {
    Escaper escaper(c.controls);
    Bytes out;
    escaper.append(out, c.in);
    EXPECT_EQ(out, c.out);
  }
}

// The tail adds the carriage returns that need escaping after @, and a run of ZDLEs that must come
// back as data.
Bytes everyByte() {
  Bytes all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  return all + "@\r@\x8d\x18\x18\x18\x18";
}

// Everything the reader makes of `wire`, given `step` bytes at a time.
struct Read {
  std::vector<Item> items;
  std::vector<Header> headers;
  std::vector<Bytes> data;
  std::vector<End> ends;
};
// One feed reports at most one item and may stop short of the piece's end, so the rest is fed
// again until nothing is left. The loop relies on feed taking bytes.
Read readAll(const Bytes& wire, std::size_t step) {
  Reader reader;
  Read read;
  for (std::size_t at = 0; at < wire.size(); at += step) {
    ByteView piece = ByteView(wire).substr(at, step);
    while (!piece.empty()) {
      Item item = Item::None;
      piece.remove_prefix(reader.feed(piece, item));
      if (item == Item::None) continue;
      read.items.push_back(item);
      if (item == Item::Header) read.headers.push_back(reader.header());
      if (item == Item::Data) {
        read.data.push_back(reader.data());
        read.ends.push_back(reader.end());
      }
    }
  }
  return read;
}

class ZmodemReader : public ::testing::TestWithParam<bool> {};  // CRC-32 or CRC-16

TEST_P(ZmodemReader, TakesBackHeadersAndSubpacketsInAnyPieces) {
  const bool crc32 = GetParam();
  Escaper escaper;
  // None of these stars stands directly before the ZDLE, and that ZDLE is followed by Z, so no
  // header may be seen here.
  Bytes wire = "rz\r\x8a garbage * ** \x18Z";  // skipped up to the real ZPAD ZDLE
  appendBinaryHeader(wire, escaper, Header::at(ZDATA, 300), crc32);
  appendSubpacket(wire, escaper, everyByte(), ZCRCG, crc32);
  // An empty subpacket still has to be reported as an item of its own.
  appendSubpacket(wire, escaper, "", ZCRCQ, crc32);
  appendSubpacket(wire, escaper, "end", ZCRCE, crc32);
  appendHexHeader(wire, Header::at(ZEOF, 1234));
  // Steps of one byte part every ZDLE from the byte it escapes, so the reader has to keep its
  // state between feeds.
  for (const std::size_t step : {std::size_t{1}, std::size_t{7}, wire.size()}) {
    const Read read = readAll(wire, step);
    EXPECT_THAT(read.items, ::testing::ElementsAre(Item::Header, Item::Data, Item::Data, Item::Data, Item::Header));
    ASSERT_EQ(read.headers.size(), 2u);
    EXPECT_EQ(read.headers[0].type, ZDATA);
    EXPECT_EQ(read.headers[0].position(), 300);
    EXPECT_EQ(read.headers[1].position(), 1234);
    EXPECT_THAT(read.data, ::testing::ElementsAre(everyByte(), "", "end"));
    EXPECT_THAT(read.ends, ::testing::ElementsAre(ZCRCG, ZCRCQ, ZCRCE));
  }
}

TEST_P(ZmodemReader, ASpoiltByteFailsTheCheckAndTheNextHeaderIsFound) {
  const bool crc32 = GetParam();
  Escaper escaper;
  Bytes packet;
  appendBinaryHeader(packet, escaper, Header::at(ZDATA, 0), crc32);
  const std::size_t headerEnd = packet.size();
  appendSubpacket(packet, escaper, Bytes(100, 'a'), ZCRCW, crc32);
  Bytes next;
  appendHexHeader(next, Header::at(ZEOF, 100));
  // The three places are the first position byte of the header (after pad, ZDLE, format and type),
  // the middle of the data, and the subpacket's closing bytes. With the header spoilt, the intact
  // subpacket behind it must not be delivered either.
  for (const std::size_t spoilt : {std::size_t{4}, headerEnd + 50, packet.size() - 3}) {
    Bytes wire = packet;
    wire[spoilt] = static_cast<char>(wire[spoilt] ^ 0x04);
    const Read read = readAll(wire + next, 5);
    ASSERT_FALSE(read.items.empty());
    EXPECT_EQ(read.items.back(), Item::Header) << spoilt;
    EXPECT_TRUE(read.data.empty()) << spoilt;
    EXPECT_EQ(read.headers.back().type, ZEOF);
  }
}

INSTANTIATE_TEST_SUITE_P(Crc, ZmodemReader, ::testing::Bool());

TEST(ZmodemReaderSpecial, RubEscapesFlowBytesAndTheAbort) {
  Escaper escaper;
  Bytes wire;
  appendBinaryHeader(wire, escaper, Header::at(ZDATA, 0), false);
  Bytes body = "\x18l\x18m\x11x\x13";  // ZDLE l, ZDLE m, and flow control the line added
  const char end = ZCRCW;
  // The CRC covers the bytes after unescaping, 0x7f 0xff x, and then the end type; the raw 0x11
  // and 0x13 are dropped and do not count.
  const std::uint16_t crc = crc16(ByteView(&end, 1), crc16("\x7f\xffx"));
  wire += body + "\x18k";
  // High byte first, and through the escaper, since a CRC byte may itself be one that needs
  // escaping.
  escaper.append(wire, static_cast<char>(crc >> 8));
  escaper.append(wire, static_cast<char>(crc));
  // Pieces of three bytes cannot hold the five ZDLEs, so the abort is recognised only if their
  // count carries over from one feed to the next.
  const Read read = readAll(wire + "\x18\x18\x18\x18\x18", 3);
  EXPECT_THAT(read.items, ::testing::ElementsAre(Item::Header, Item::Data, Item::Abort));
  EXPECT_THAT(read.data, ::testing::ElementsAre("\x7f\xffx"));
}

}  // namespace
}  // namespace corvane::zmodem
