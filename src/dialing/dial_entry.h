// One record of corvane.dir: an entry of the dialing directory (name, number, line
// settings) or a header record, as the 128 bytes stand in the file.
#pragma once
#include <cstdint>

#include "platform/bytes.h"

namespace corvane {

inline constexpr const char* kDirectoryFileName = "corvane.dir";
inline constexpr int kDirectoryEntries = 60;
inline constexpr int kEntriesPerPage = 15;
inline constexpr int kDirectoryPages = 4;
// Record 1 holds the marker; 2 to 4 the modem command and the two prefixes.
inline constexpr long kModemCommandRecord = 2, kPlusPrefixRecord = 3, kMinusPrefixRecord = 4;
inline constexpr long recordOfEntry(int entry) { return entry + 4; }

// Widths of the text fields.
inline constexpr int kNameWidth = 24, kPhoneWidth = 36, kBaudWidth = 4, kStripTextWidth = 26,
                     kPacingWidth = 3;

// Text fields hold exactly their width once stored (aligned, padded and cut as the
// file keeps them); integers as they are read.
struct DialEntry {
  Bytes name = Bytes(kNameWidth, ' ');
  Bytes phone = Bytes(kPhoneWidth, ' ');
  std::int16_t phoneLength = 0;
  Bytes baud = Bytes(kBaudWidth, ' ');
  Bytes parity = " ", dataBits = " ", stopBits = " ", echo = " ", messages = " ";
  std::int16_t stripCount = 0;
  Bytes stripText = Bytes(kStripTextWidth, ' ');
  Bytes pacing = Bytes(kPacingWidth, ' ');
  std::int16_t pacingLength = 0;

  bool operator==(const DialEntry&) const = default;

  // The last phoneLength characters of phone (all of it when the length is past it).
  Bytes number() const;
  // Stores a number: right-aligned in phone (cut to 36), its length in phoneLength.
  void setNumber(ByteView text);
};

// The text put at the start of a field `width` wide, the rest spaces; cut to the width.
Bytes leftAligned(ByteView text, int width);
// The text put at the end of a field, the front spaces; cut to its first characters.
Bytes rightAligned(ByteView text, int width);

// The speed a baud field names, in bit/s as a line specification takes it. The four
// characters hold the speeds past 9600 in short: "19K2", "38K4", "57K6" and "115K"
// (either case) are 19200, 38400, 57600 and 115200. A field that begins with a space
// gives its last three characters (" 300" is 300); any other text stands as it is.
Bytes entrySpeed(ByteView baud);

// 24 "-", "- --- --- ----", 300 E 7 1, no echo, no messages, no stripping, no pacing.
DialEntry freshEntry();
// Record 1: the marker in name, everything else blank and 0.
DialEntry headerRecord();
// Records 2 to 4: the text right-aligned in phone with its length.
DialEntry textRecord(ByteView text);

// The 128 bytes of the record (the unused last 24 written as spaces), and back. A short
// record reads as if padded with spaces.
Bytes encodeRecord(const DialEntry& entry);
DialEntry decodeRecord(ByteView record);

}  // namespace corvane
