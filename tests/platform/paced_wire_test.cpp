// The built-in modem's wire: bytes through at the line's speed, 10 bits a byte.
#include "platform/modem/paced_wire.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(PacedWire, ThreeHundredBitsASecondIsThirtyBytesASecond) {
  PacedWire wire;
  wire.setSpeed(300);
  wire.push(Bytes(60, 'x'), 1'000'000);
  EXPECT_EQ(wire.take(1'000'000, 100), "") << "nothing before its time";
  EXPECT_EQ(wire.nextDue(), 1'000'000 + 33'334);
  EXPECT_EQ(wire.take(1'033'334, 100).size(), 1u);
  EXPECT_EQ(wire.take(1'500'000, 100).size(), 14u);
  EXPECT_EQ(wire.take(2'000'000, 3).size(), 3u) << "a full queue takes fewer";
  EXPECT_EQ(wire.take(2'000'000, 100).size(), 12u) << "and gets the rest of their time later";
  EXPECT_EQ(wire.take(3'000'000, 100).size(), 30u);
  EXPECT_TRUE(wire.empty());
  EXPECT_EQ(wire.nextDue(), std::nullopt);
}

TEST(PacedWire, BytesPushedWhileBusyQueueBehindAndAnIdleWireStartsAfresh) {
  PacedWire wire;
  wire.setSpeed(1200);  // 120 bytes a second
  wire.push(Bytes(12, 'a'), 0);
  wire.push(Bytes(12, 'b'), 50'000);
  EXPECT_EQ(wire.take(100'000, 100), Bytes(12, 'a')) << "12 bytes take 100 ms";
  EXPECT_EQ(wire.take(150'000, 100), Bytes(6, 'b'));
  EXPECT_EQ(wire.take(200'000, 100), Bytes(6, 'b'));
  // Idle for a long time: a new byte is not delivered at once as if time had saved up.
  wire.push("c", 10'000'000);
  EXPECT_EQ(wire.take(10'000'000, 100), "");
  EXPECT_EQ(wire.take(10'008'334, 100), "c");
}

TEST(PacedWire, FastLinesAreNotHeldBack) {
  for (long baud : {115200L, 230400L, 921600L}) {
    PacedWire wire;
    wire.setSpeed(baud);
    wire.push(Bytes(5000, 'x'), 7);
    EXPECT_EQ(wire.take(7, 4096).size(), 4096u) << baud;
    EXPECT_EQ(wire.take(7, 4096).size(), 904u) << baud;
  }
}

}  // namespace
}  // namespace corvane
