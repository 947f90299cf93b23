// ZMODEM on the wire: the headers (hex, binary with CRC-16, binary with CRC-32), the data
// subpackets and the ZDLE escapes, written out and read back. No state of a transfer.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"

namespace corvane::zmodem {

inline constexpr char kPad = '*';
inline constexpr char kDle = 0x18;  // ZDLE, also CAN
inline constexpr char kXon = 0x11;

enum Type : std::uint8_t {
  ZRQINIT, ZRINIT, ZSINIT, ZACK, ZFILE, ZSKIP, ZNAK, ZABORT, ZFIN, ZRPOS, ZDATA, ZEOF,
  ZFERR, ZCRC, ZCHALLENGE, ZCOMPL, ZCAN, ZFREECNT, ZCOMMAND, ZSTDERR,
};

// How a data subpacket ends: ZCRCE (the last, a header follows), ZCRCG (more follow),
// ZCRCQ (more follow, acknowledge this one), ZCRCW (acknowledge, a header follows).
enum End : char { ZCRCE = 'h', ZCRCG = 'i', ZCRCQ = 'j', ZCRCW = 'k' };

// ZRINIT's capabilities in ZF0.
inline constexpr std::uint8_t kCanFdx = 0x01, kCanOvio = 0x02, kCanFc32 = 0x20, kEscCtl = 0x40;
// ZFILE's conversion in ZF0.
inline constexpr std::uint8_t kConvBinary = 1, kConvResume = 3;

// A header's four bytes as sent: a position least significant byte first, or the
// flags with ZF0 last.
struct Header {
  std::uint8_t type = ZRQINIT;
  std::array<std::uint8_t, 4> bytes{};

  static Header at(std::uint8_t type, long position);
  static Header flags(std::uint8_t type, std::uint8_t f0, std::uint8_t f1 = 0, std::uint8_t f2 = 0,
                      std::uint8_t f3 = 0) {
    return {type, {f3, f2, f1, f0}};
  }
  long position() const {
    return static_cast<long>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                             static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
  }
  std::uint8_t f0() const { return bytes[3]; }
  std::uint8_t f1() const { return bytes[2]; }
};

// What a sender escapes: ZDLE, DLE, XON, XOFF (with and without the high bit), a CR
// after '@', and with `controls` every control character.
class Escaper {
 public:
  explicit Escaper(bool controls = false);
  void append(Bytes& out, ByteView bytes);
  void append(Bytes& out, char byte) { append(out, ByteView(&byte, 1)); }

 private:
  std::array<bool, 256> escaped_{};
  unsigned char last_ = 0;
};

// A hex header as lrzsz reads it: lower-case hex, then CR, LF with its high bit set, and
// XON except after ZACK and ZFIN.
void appendHexHeader(Bytes& out, const Header& header);
void appendBinaryHeader(Bytes& out, Escaper& escaper, const Header& header, bool crc32);
// A subpacket: the data, ZDLE and its end, the CRC of both; XON after ZCRCW.
void appendSubpacket(Bytes& out, Escaper& escaper, ByteView data, End end, bool crc32);

// Reads headers and subpackets out of what arrives. After a header of ZFILE, ZDATA,
// ZSINIT or ZCOMMAND it reads subpackets, with the CRC the header came with, until one
// ends in ZCRCE or ZCRCW (or fails its check): then headers again. Before a header,
// anything up to ZPAD ZDLE is skipped. Five ZDLEs in a row are the other side's abort.
class Reader {
 public:
  enum class Item { None, Header, BadHeader, Data, BadData, Abort };
  static constexpr std::size_t kMaxSubpacket = 8192;

  // Takes bytes from `in` until an item is complete or `in` is used up; how many it took.
  std::size_t feed(ByteView in, Item& item);
  const Header& header() const { return header_; }
  // The last subpacket (Item::Data) and its end.
  const Bytes& data() const { return data_; }
  End end() const { return end_; }
  bool readingData() const { return state_ == State::Data || state_ == State::DataCrc; }
  // Back to looking for a header: what remains of a subpacket is skipped.
  void seekHeader();
  // The last header came with a CRC-32 (and so do its subpackets).
  bool crc32() const { return crc32_; }

 private:
  enum class State { Seek, Pad, Kind, Hex, HexTail, HexLf, Binary, Data, DataCrc };
  // One escaped byte: -1 while inside an escape, -2 for a bad escape, 256 + end for a
  // subpacket's end, else the byte.
  int unescape(unsigned char byte);
  Item headerDone();
  Item dataDone();

  State state_ = State::Seek;
  State after_ = State::Seek;  // what follows a hex header's CR and LF
  bool fresh_ = false;         // the last subpacket was given: the next one starts empty
  bool escape_ = false;
  int cans_ = 0;
  bool crc32_ = false;
  Bytes raw_;  // the header's bytes, or the subpacket's CRC
  std::size_t need_ = 0;
  Header header_;
  Bytes data_;
  End end_ = ZCRCE;
};

}  // namespace corvane::zmodem
