/*
 * Converts a dialing directory entry between its fields in memory and the fixed 128-byte record of
 * the file. Encoding starts from a record of spaces and overwrites each field at its offset
 * without changing the length; decoding cuts the same ranges out again. The alignment helpers give
 * text its exact width, and the small constructors build the special and default records from the
 * same parts. A phone number is kept right-aligned with a separate length, so reading it back
 * needs both.
 */
#include "dialing/dial_entry.h"

#include <algorithm>

#include "platform/files.h"

namespace corvane {

namespace {

// Offsets of the fields in a record.
constexpr std::size_t kName = 0, kPhone = 24, kPhoneLength = 60, kBaud = 62, kParity = 66, kDataBits = 67,
                      kStopBits = 68, kEcho = 69, kMessages = 70, kStripCount = 71, kStripText = 73,
                      kPacing = 99, kPacingLength = 102;

// Low byte first: 300 (0x012C) is stored as 2C 01. Going through the unsigned type lets negative
// values split into bytes the same way.
void putInt16(Bytes& record, std::size_t at, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  record[at] = static_cast<char>(bits & 0xff);
  record[at + 1] = static_cast<char>(bits >> 8);
}

// Each byte passes through uint8_t because a plain char may be signed, and a low byte such as C8
// would then spread ones over the high byte.
std::int16_t int16At(ByteView record, std::size_t at) {
  const auto low = static_cast<std::uint8_t>(record[at]);
  const auto high = static_cast<std::uint8_t>(record[at + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

// The speeds too long for the field, as it holds them.
constexpr struct {
  const char* field;
  const char* speed;
} kShortSpeeds[] = {{"19K2", "19200"}, {"38K4", "38400"}, {"57K6", "57600"}, {"115K", "115200"}};

// The replacement is exactly as wide as the range it replaces; otherwise every later field would
// shift.
void putText(Bytes& record, std::size_t at, const Bytes& field, int width) {
  record.replace(at, static_cast<std::size_t>(width), leftAligned(field, width));
}

}  // namespace

Bytes leftAligned(ByteView text, int width) {
  Bytes out(text.substr(0, static_cast<std::size_t>(width)));
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

// Padding is counted from the text already cut, so the subtraction cannot go below zero. With
// width 4, "300" becomes " 300" and "115200" becomes "1152".
Bytes rightAligned(ByteView text, int width) {
  const ByteView kept = text.substr(0, static_cast<std::size_t>(width));
  return Bytes(static_cast<std::size_t>(width) - kept.size(), ' ') + Bytes(kept);
}

// The length comes from the file and may be anything: a negative one gives an empty number, one
// past the field gives the whole field. With 36 characters and length 14 the number starts at
// offset 22.
Bytes DialEntry::number() const {
  const std::size_t length = std::clamp<std::size_t>(static_cast<std::size_t>(std::max<int>(phoneLength, 0)), 0, phone.size());
  return phone.substr(phone.size() - length);
}

// The length counts spaces inside the number too, and is limited to 36 before it is narrowed, so
// it matches what was kept of a longer text.
void DialEntry::setNumber(ByteView text) {
  phone = rightAligned(text, kPhoneWidth);
  phoneLength = static_cast<std::int16_t>(std::min<std::size_t>(text.size(), kPhoneWidth));
}

Bytes entrySpeed(ByteView baud) {
  const Bytes upper = toUpper(baud);
  for (const auto& s : kShortSpeeds)
    if (upper == s.field) return s.speed;
  // " 300" drops its first character; a text shorter than three characters is returned whole,
  // space included.
  if (!baud.empty() && baud[0] == ' ') return Bytes(baud.substr(baud.size() >= 3 ? baud.size() - 3 : 0));
  return Bytes(baud);
}

DialEntry freshEntry() {
  DialEntry e;
  e.name = Bytes(kNameWidth, '-');
  e.setNumber("- --- --- ----");
  e.baud = rightAligned("300", kBaudWidth);
  e.parity = "E";
  e.dataBits = "7";
  e.stopBits = "1";
  e.echo = "N";
  e.messages = "N";
  e.stripText = Bytes(kStripTextWidth, '/');
  return e;
}

DialEntry headerRecord() {
  DialEntry e;
  e.name = leftAligned("INITIALIII", kNameWidth);
  return e;
}

// Calling number() on such a record gives the text back, up to 36 characters, without the padding
// in front.
DialEntry textRecord(ByteView text) {
  DialEntry e;
  e.setNumber(text);
  return e;
}

// Bytes 104 to 127 are never overwritten and keep the initial spaces.
Bytes encodeRecord(const DialEntry& e) {
  Bytes record(kRecordSize, ' ');
  putText(record, kName, e.name, kNameWidth);
  // phone is kept right-aligned already; a shorter one is aligned as the file wants it.
  record.replace(kPhone, kPhoneWidth, e.phone.size() >= kPhoneWidth ? e.phone.substr(0, kPhoneWidth)
                                                                    : rightAligned(e.phone, kPhoneWidth));
  putInt16(record, kPhoneLength, e.phoneLength);
  record.replace(kBaud, kBaudWidth, e.baud.size() >= kBaudWidth ? e.baud.substr(0, kBaudWidth)
                                                                : rightAligned(e.baud, kBaudWidth));
  putText(record, kParity, e.parity, 1);
  putText(record, kDataBits, e.dataBits, 1);
  putText(record, kStopBits, e.stopBits, 1);
  putText(record, kEcho, e.echo, 1);
  putText(record, kMessages, e.messages, 1);
  putInt16(record, kStripCount, e.stripCount);
  putText(record, kStripText, e.stripText, kStripTextWidth);
  putText(record, kPacing, e.pacing, kPacingWidth);
  putInt16(record, kPacingLength, e.pacingLength);
  return record;
}

DialEntry decodeRecord(ByteView stored) {
  Bytes record(stored.substr(0, kRecordSize));
  // Padding comes before any field is read, so every offset exists. An integer field made only of
  // padding reads as 0x2020, which is 8224, not 0.
  record.resize(kRecordSize, ' ');
  const auto text = [&](std::size_t at, int width) { return record.substr(at, static_cast<std::size_t>(width)); };
  DialEntry e;
  e.name = text(kName, kNameWidth);
  e.phone = text(kPhone, kPhoneWidth);
  e.phoneLength = int16At(record, kPhoneLength);
  e.baud = text(kBaud, kBaudWidth);
  e.parity = text(kParity, 1);
  e.dataBits = text(kDataBits, 1);
  e.stopBits = text(kStopBits, 1);
  e.echo = text(kEcho, 1);
  e.messages = text(kMessages, 1);
  e.stripCount = int16At(record, kStripCount);
  e.stripText = text(kStripText, kStripTextWidth);
  e.pacing = text(kPacing, kPacingWidth);
  e.pacingLength = int16At(record, kPacingLength);
  return e;
}

}  // namespace corvane
