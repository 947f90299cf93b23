// The line the program gets on Linux: the device text of each open chooses between the
// tty line and the built-in modem.
#include "platform/line_by_device.h"

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "platform/headless/scripted_serial_line.h"
#include "platform/headless/virtual_clock.h"

namespace corvane {
namespace {

TEST(LineByDevice, TheDeviceTextChoosesAndTheOtherLineIsClosed) {
  VirtualClock clock;
  ScriptedSerialLine device(clock), modem(clock);
  LineByDevice line(device, modem);
  line.openLine("/dev/pts/3:9600,N,8,1");
  EXPECT_TRUE(device.isOpen());
  line.sendBytes("a");
  EXPECT_EQ(device.sentText(), "a");

  line.openLine("modem:2400,N,8,1");
  EXPECT_FALSE(device.isOpen()) << "the device let go";
  EXPECT_TRUE(modem.isOpen());
  line.sendBytes("ATZ\r");
  EXPECT_EQ(modem.sentText(), "ATZ\r");
  EXPECT_EQ(device.sentText(), "a");

  EXPECT_THROW(line.openLine("MODEM:fast"), Failure);
  EXPECT_TRUE(modem.isOpen()) << "a malformed specification touches neither line";
  line.closeLine();
  EXPECT_FALSE(modem.isOpen());
  line.openLine("COM1:300,E,7,1");
  EXPECT_TRUE(device.isOpen());
  EXPECT_FALSE(modem.isOpen());
}

// The carrier watch of a transfer goes to the line in use, and stays with the program's
// line when the device text changes meanwhile.
TEST(LineByDevice, TheCarrierWatchGoesToTheLineInUse) {
  VirtualClock clock;
  ScriptedSerialLine device(clock), modem(clock);
  LineByDevice line(device, modem);
  line.openLine("modem:2400,N,8,1");
  line.watchCarrier(true);
  EXPECT_TRUE(modem.carrierWatched());
  EXPECT_FALSE(device.carrierWatched());
  line.openLine("/dev/pts/3:9600,N,8,1");
  EXPECT_FALSE(modem.carrierWatched());
  EXPECT_TRUE(device.carrierWatched());
  line.watchCarrier(false);
  EXPECT_FALSE(device.carrierWatched());
  line.openLine("modem:2400,N,8,1");
  EXPECT_FALSE(modem.carrierWatched());
}

}  // namespace
}  // namespace corvane
