#include "transfer/crc16.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(Crc16, TheXmodemCheckValuesAndContinuation) {
  EXPECT_EQ(crc16("123456789"), 0x31C3);
  EXPECT_EQ(crc16(""), 0);
  EXPECT_EQ(crc16("56789", crc16("1234")), 0x31C3);
  // A block with its own CRC appended, high byte first, checks to 0.
  const Bytes data(128, '\xFF');
  const std::uint16_t crc = crc16(data);
  EXPECT_EQ(crc16(data + static_cast<char>(crc >> 8) + static_cast<char>(crc & 0xFF)), 0);
}

}  // namespace
}  // namespace corvane
