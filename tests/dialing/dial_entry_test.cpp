#include "dialing/dial_entry.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

std::string le16(int v) { return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)}; }

// A fresh entry, and fresh entries whose echo and messages differ: each of the two
// one-byte fields has its own offset (69, then 70).
TEST(DirectoryRecord, EntriesAreStoredByteForByte) {
  const struct {
    const char *echo, *messages;
  } cases[] = {{"N", "N"}, {"Y", "N"}, {"N", "Y"}};
  for (const auto& c : cases) {
    const std::string expected = std::string(24, '-') + std::string(22, ' ') + "- --- --- ----" + le16(14) + " 300" +
                                 "E71" + c.echo + c.messages + le16(0) + std::string(26, '/') + "   " + le16(0) +
                                 std::string(24, ' ');
    ASSERT_EQ(expected.size(), 128u);
    DialEntry entry = freshEntry();
    entry.echo = c.echo;
    entry.messages = c.messages;
    EXPECT_EQ(encodeRecord(entry), expected) << c.echo << c.messages;
    EXPECT_EQ(decodeRecord(expected), entry) << c.echo << c.messages;
  }
}

TEST(DirectoryRecord, HeaderAndTextRecordsHoldTheirTextRightAligned) {
  const Bytes header = encodeRecord(headerRecord());
  EXPECT_EQ(header.substr(0, 24), "INITIALIII              ");
  EXPECT_EQ(header.substr(24, 36), std::string(36, ' '));
  EXPECT_EQ(header.substr(60, 2), le16(0));
  EXPECT_EQ(header.substr(71, 2), le16(0));

  const Bytes modem = encodeRecord(textRecord("ATDT"));
  EXPECT_EQ(modem.substr(24, 38), std::string(32, ' ') + "ATDT" + le16(4));
  EXPECT_EQ(decodeRecord(modem).number(), "ATDT");
  EXPECT_EQ(decodeRecord(encodeRecord(textRecord(""))).number(), "");
}

TEST(DirectoryRecord, TextsAreCutToTheirFieldsKeepingTheFirstCharacters) {
  EXPECT_EQ(leftAligned("abc", 5), "abc  ");
  EXPECT_EQ(leftAligned("abcdef", 4), "abcd");
  EXPECT_EQ(rightAligned("abc", 5), "  abc");
  EXPECT_EQ(rightAligned("abcdef", 4), "abcd");
  DialEntry e = freshEntry();
  e.setNumber(std::string(40, '9') + "X");
  EXPECT_EQ(e.phoneLength, 36);
  EXPECT_EQ(e.number(), std::string(36, '9'));
}

TEST(DirectoryRecord, IntegersAreLittleEndianAndSigned) {
  DialEntry e = freshEntry();
  e.phoneLength = 0x0102;
  e.stripCount = -2;
  e.pacingLength = 3;
  const Bytes r = encodeRecord(e);
  EXPECT_EQ(r.substr(60, 2), "\x02\x01");
  EXPECT_EQ(r.substr(71, 2), "\xfe\xff");
  EXPECT_EQ(r.substr(102, 2), le16(3));
  const DialEntry back = decodeRecord(r);
  EXPECT_EQ(back.stripCount, -2);
  EXPECT_EQ(back.phoneLength, 0x0102);
  EXPECT_EQ(back.number(), e.phone) << "a length past the field takes all of it";
}

TEST(DirectoryRecord, TheUnusedTailIsIgnoredWhenRead) {
  Bytes r = encodeRecord(freshEntry());
  r.replace(104, 24, std::string(24, 'x'));
  EXPECT_EQ(decodeRecord(r), freshEntry());
}

// The speed field as an older file holds it, and the short forms of the speeds past
// 9600 in the same four characters: read back as stored, and the speed each names.
TEST(DirectoryRecord, TheSpeedFieldHoldsTheFastSpeedsInShort) {
  const struct {
    const char *field, *speed;
  } cases[] = {
      {" 300", "300"},     {"1200", "1200"},    {"2400", "2400"},     {"9600", "9600"},
      {"19K2", "19200"},   {"38K4", "38400"},   {"57K6", "57600"},    {"115K", "115200"},
      {"19k2", "19200"},   {"115k", "115200"},  // typed so before capitals were kept
      {"  30", " 30"},     {"2K4 ", "2K4 "},    // not speeds: the line refuses them
  };
  for (const auto& c : cases) {
    Bytes r = encodeRecord(freshEntry());
    r.replace(62, 4, c.field);
    const DialEntry e = decodeRecord(r);
    EXPECT_EQ(e.baud, c.field);
    EXPECT_EQ(encodeRecord(e), r) << c.field << ": the record is written back as it was";
    EXPECT_EQ(entrySpeed(e.baud), c.speed) << c.field;
  }
}

}  // namespace
}  // namespace corvane
