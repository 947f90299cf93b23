/*
 * Turns headers and subpackets into ZMODEM's wire bytes and reads them back. The append functions
 * write to the end of the caller's buffer, and binary headers and subpackets go through an Escaper
 * that remembers the last byte between calls. On the way in, Reader::feed runs a state machine
 * over the bytes, undoes the escapes and hands a full header or subpacket to headerDone or
 * dataDone for its CRC check. The state lives in the Reader, so input may be split anywhere. A
 * header's format also settles which CRC its subpackets carry.
 */
#include "transfer/zmodem_frame.h"

#include "transfer/crc16.h"
#include "transfer/crc32.h"

namespace corvane::zmodem {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool isFlow(unsigned char byte) { return (byte & 0x7F) == 0x11 || (byte & 0x7F) == 0x13; }

// The raw bytes the subpacket reader cannot take as they come.
constexpr std::array<bool, 256> makeSpecial() {
  std::array<bool, 256> special{};
  // ZDLE must reach unescape and the abort count, and flow bytes must be dropped; the rest can be
  // copied in runs.
  special[0x18] = special[0x11] = special[0x13] = special[0x91] = special[0x93] = true;
  return special;
}
constexpr std::array<bool, 256> kSpecial = makeSpecial();

int hexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

Bytes headerBytes(const Header& header) {
  Bytes out(1, static_cast<char>(header.type));
  for (const std::uint8_t byte : header.bytes) out += static_cast<char>(byte);
  return out;
}

// A type listed here switches the Reader to subpackets after its header; after other types it
// looks for the next header at once.
bool takesData(std::uint8_t type) { return type == ZFILE || type == ZDATA || type == ZSINIT || type == ZCOMMAND; }

}  // namespace

Header Header::at(std::uint8_t type, long position) {
  // The low 32 bits go out, lowest byte first: 0x12345 becomes 45 23 01 00.
  const auto p = static_cast<std::uint32_t>(position);
  return {type,
          {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p >> 16),
           static_cast<std::uint8_t>(p >> 24)}};
}

Escaper::Escaper(bool controls) {
  for (const unsigned byte : {0x18u, 0x10u, 0x90u, 0x11u, 0x91u, 0x13u, 0x93u}) escaped_[byte] = true;
  // The mask picks 0x00 to 0x1F and 0x80 to 0x9F.
  if (controls)
    for (unsigned byte = 0; byte < 256; ++byte)
      if ((byte & 0x60) == 0) escaped_[byte] = true;
}

void Escaper::append(Bytes& out, ByteView bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // last_ outlives the call, so an '@' ending one append still gets a CR starting the next one
    // escaped.
    if (escaped_[byte] || ((byte & 0x7F) == '\r' && (last_ & 0x7F) == '@')) {
      out += kDle;
      // Flipping bit 6 makes it printable, 0x18 to 'X' (0x58); unescape flips it back.
      out += static_cast<char>(byte ^ 0x40);
    } else {
      out += c;
    }
    last_ = byte;
  }
}

void appendHexHeader(Bytes& out, const Header& header) {
  const Bytes bytes = headerBytes(header);
  const std::uint16_t crc = crc16(bytes);
  // headerType in the auto-start code compares the digits from offset 4, so this lead-in must stay
  // four bytes long and the hex lower-case.
  out += "**";
  out += kDle;
  out += 'B';
  auto hex = [&](unsigned byte) {
    out += kHexDigits[(byte >> 4) & 0xF];
    out += kHexDigits[byte & 0xF];
  };
  for (const char byte : bytes) hex(static_cast<unsigned char>(byte));
  hex(crc >> 8);
  hex(crc & 0xFF);
  out += '\r';
  out += static_cast<char>(0x8A);
  if (header.type != ZACK && header.type != ZFIN) out += kXon;
}

void appendBinaryHeader(Bytes& out, Escaper& escaper, const Header& header, bool crc32) {
  const Bytes bytes = headerBytes(header);
  out += kPad;
  out += kDle;
  out += crc32 ? 'C' : 'A';
  escaper.append(out, bytes);
  if (crc32) {
    const std::uint32_t crc = corvane::crc32(bytes);
    // CRC-32 goes lowest byte first, CRC-16 below highest first; headerDone puts them together in
    // the same orders.
    for (int shift = 0; shift < 32; shift += 8) escaper.append(out, static_cast<char>(crc >> shift));
  } else {
    const std::uint16_t crc = crc16(bytes);
    escaper.append(out, static_cast<char>(crc >> 8));
    escaper.append(out, static_cast<char>(crc));
  }
}

void appendSubpacket(Bytes& out, Escaper& escaper, ByteView data, End end, bool crc32) {
  escaper.append(out, data);
  out += kDle;
  out += static_cast<char>(end);
  const char endByte = static_cast<char>(end);
  if (crc32) {
    // The CRC covers the unescaped data and the end byte, but not the ZDLE between them. The start
    // value and the final inversion are done here because the sum is built in two steps.
    const std::uint32_t crc = ~crc32Update(crc32Update(0xFFFFFFFFu, data), ByteView(&endByte, 1));
    for (int shift = 0; shift < 32; shift += 8) escaper.append(out, static_cast<char>(crc >> shift));
  } else {
    const std::uint16_t crc = crc16(ByteView(&endByte, 1), crc16(data));
    escaper.append(out, static_cast<char>(crc >> 8));
    escaper.append(out, static_cast<char>(crc));
  }
  if (end == ZCRCW) out += kXon;
}

// cans_ is left alone, so a run of CANs goes on counting across the change of state.
void Reader::seekHeader() {
  state_ = State::Seek;
  escape_ = false;
}

int Reader::unescape(unsigned char byte) {
  if (!escape_) {
    if (byte == 0x18) {
      escape_ = true;
      return -1;
    }
    // A sender escapes XON and XOFF in its data, so raw ones are dropped as flow control.
    return isFlow(byte) ? -1 : byte;
  }
  // Another ZDLE or a flow byte leaves the escape open; feed does the counting of CANs.
  if (byte == 0x18 || isFlow(byte)) return -1;
  escape_ = false;
  // Adding 256 keeps an end apart from data: 'h' (104) comes back as 360.
  if (byte >= ZCRCE && byte <= ZCRCW) return 256 + byte;
  if (byte == 'l') return 0x7F;
  if (byte == 'm') return 0xFF;
  if ((byte & 0x60) == 0x40) return byte ^ 0x40;
  return -2;
}

Reader::Item Reader::headerDone() {
  Bytes bytes = raw_;
  if (state_ == State::Hex) {
    bytes.clear();
    for (std::size_t i = 0; i < raw_.size(); i += 2) {
      const int high = hexValue(raw_[i]), low = hexValue(raw_[i + 1]);
      if (high < 0 || low < 0) {
        seekHeader();
        return Item::BadHeader;
      }
      bytes += static_cast<char>(high << 4 | low);
    }
  }
  const ByteView body = ByteView(bytes).substr(0, 5);
  bool good = false;
  if (crc32_) {
    std::uint32_t sent = 0;
    for (int i = 0; i < 4; ++i) sent |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[5 + i])) << (8 * i);
    good = sent == corvane::crc32(body);
  } else {
    const auto sent = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[5]) << 8 |
                                                 static_cast<unsigned char>(bytes[6]));
    good = sent == crc16(body);
  }
  // Noted before seekHeader overwrites state_.
  const bool hex = state_ == State::Hex;
  seekHeader();
  if (!good) return Item::BadHeader;
  // header_ changes only once the CRC holds, so after BadHeader it is still the previous good one.
  header_.type = static_cast<std::uint8_t>(body[0]);
  for (int i = 0; i < 4; ++i) header_.bytes[i] = static_cast<std::uint8_t>(body[1 + i]);
  if (takesData(header_.type)) {
    after_ = State::Data;
    data_.clear();
    // The CR and LF after a hex header must be taken off first, or they would count as data.
    state_ = hex ? State::HexTail : State::Data;
  }
  return Item::Header;
}

Reader::Item Reader::dataDone() {
  const char endByte = static_cast<char>(end_);
  bool good = false;
  if (crc32_) {
    std::uint32_t sent = 0;
    for (int i = 0; i < 4; ++i) sent |= static_cast<std::uint32_t>(static_cast<unsigned char>(raw_[i])) << (8 * i);
    good = sent == ~crc32Update(crc32Update(0xFFFFFFFFu, data_), ByteView(&endByte, 1));
  } else {
    const auto sent = static_cast<std::uint16_t>(static_cast<unsigned char>(raw_[0]) << 8 |
                                                 static_cast<unsigned char>(raw_[1]));
    good = sent == crc16(ByteView(&endByte, 1), crc16(data_));
  }
  // After a failed check the place in the stream is in doubt, so even ZCRCG and ZCRCQ lead back to
  // the search for a header.
  if (!good || end_ == ZCRCE || end_ == ZCRCW) {
    seekHeader();
  } else {
    state_ = State::Data;
  }
  // data_ stays readable until the next feed, which empties it.
  fresh_ = true;
  return good ? Item::Data : Item::BadData;
}

std::size_t Reader::feed(ByteView in, Item& item) {
  item = Item::None;
  if (fresh_) {
    data_.clear();
    fresh_ = false;
  }
  std::size_t i = 0;
  while (i < in.size()) {
    // The body of a subpacket, as far as nothing in it needs a look of its own.
    if (state_ == State::Data && !escape_ && cans_ == 0) {
      std::size_t run = i;
      while (run < in.size() && !kSpecial[static_cast<unsigned char>(in[run])]) ++run;
      if (run > i) {
        data_.append(in.substr(i, run - i));
        i = run;
        // Exactly 8192 bytes still pass; a run that goes beyond gives the subpacket up.
        if (data_.size() > kMaxSubpacket) {
          seekHeader();
          fresh_ = true;
          item = Item::BadData;
          return i;
        }
        continue;
      }
    }
    const auto byte = static_cast<unsigned char>(in[i++]);
    if (byte == 0x18) {
      // Counted before the switch, in whatever state. Of the eight CANs in kAbort the fifth
      // reports the abort, and the other three only count up to 3 again.
      if (++cans_ >= 5) {
        cans_ = 0;
        seekHeader();
        item = Item::Abort;
        return i;
      }
    } else {
      cans_ = 0;
    }
    switch (state_) {
      case State::Seek:
        if ((byte & 0x7F) == kPad) state_ = State::Pad;
        break;
      case State::Pad:
        if ((byte & 0x7F) == kPad) break;
        state_ = byte == 0x18 ? State::Kind : State::Seek;
        break;
      case State::Kind:
        raw_.clear();
        escape_ = false;
        if (byte == 'A' || byte == 'C') {
          crc32_ = byte == 'C';
          // Five header bytes plus a CRC of four or two; in hex, seven bytes make 14 digits.
          need_ = crc32_ ? 9 : 7;
          state_ = State::Binary;
        } else if (byte == 'B') {
          crc32_ = false;
          need_ = 14;
          state_ = State::Hex;
        } else {
          // A '*' here may already begin the next header.
          state_ = (byte & 0x7F) == kPad ? State::Pad : State::Seek;
        }
        break;
      case State::Hex:
        raw_ += static_cast<char>(byte & 0x7F);
        if (raw_.size() == need_) {
          item = headerDone();
          return i;
        }
        break;
      case State::HexTail:
        if ((byte & 0x7F) == '\r') {
          state_ = State::HexLf;
          break;
        }
        state_ = after_;
        // No CR came, so this byte is handed back and read again in the next state.
        --i;  // the first byte of what follows
        // The ZDLE will be counted again on the second reading; without this, one would count as
        // two towards the five.
        if (byte == 0x18) --cans_;
        break;
      case State::HexLf:
        state_ = after_;
        break;
      case State::Binary: {
        const int x = unescape(byte);
        if (x == -1) break;
        // A subpacket's end has no place inside a header, so it spoils it just as a bad escape
        // does.
        if (x < 0 || x >= 256) {
          seekHeader();
          item = Item::BadHeader;
          return i;
        }
        raw_ += static_cast<char>(x);
        if (raw_.size() == need_) {
          item = headerDone();
          return i;
        }
        break;
      }
      case State::Data: {
        const int x = unescape(byte);
        if (x == -1) break;
        if (x == -2) {
          seekHeader();
          fresh_ = true;
          item = Item::BadData;
          return i;
        }
        if (x >= 256) {
          // The end is kept for dataDone, whose CRC includes it; raw_ now gathers the CRC bytes,
          // themselves escaped.
          end_ = static_cast<End>(x - 256);
          raw_.clear();
          need_ = crc32_ ? 4 : 2;
          state_ = State::DataCrc;
          break;
        }
        data_ += static_cast<char>(x);
        break;
      }
      case State::DataCrc: {
        const int x = unescape(byte);
        if (x == -1) break;
        if (x < 0 || x >= 256) {
          seekHeader();
          fresh_ = true;
          item = Item::BadData;
          return i;
        }
        raw_ += static_cast<char>(x);
        if (raw_.size() == need_) {
          item = dataDone();
          return i;
        }
        break;
      }
    }
  }
  return i;
}

}  // namespace corvane::zmodem
