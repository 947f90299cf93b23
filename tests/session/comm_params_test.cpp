#include "session/comm_params.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The speed every wait worked out from the line is based on, read as a setting's
// number is read; a text without one is the slowest line for those waits.
TEST(CommParams, SpeedAndDataBitsAreReadOnceFromTheTexts) {
  const struct {
    const char* baud;
    const char* dataBits;
    long speed, orSlowest;
    int dataBitCount;
  } cases[] = {
      {"9600", "8", 9600, 9600, 8},    {"115200", "7", 115200, 115200, 7}, {"450", "5", 450, 450, 5},
      {"", "", 0, 300, 0},             {"FAST", "4", 0, 300, 0},           {"0", "9", 0, 300, 0},
      {"&H4B0", "8 ", 1200, 1200, 0},  {" 2400", "88", 2400, 2400, 0},
  };
  for (const auto& c : cases) {
    const CommParams p(c.baud, "N", c.dataBits, "1");
    EXPECT_EQ(p.speed(), c.speed) << c.baud;
    EXPECT_EQ(p.speedOrSlowest(), c.orSlowest) << c.baud;
    EXPECT_EQ(p.dataBitCount(), c.dataBitCount) << '"' << c.dataBits << '"';
    EXPECT_EQ(p.baud(), c.baud) << "the text is kept as given";
  }
}

}  // namespace
}  // namespace corvane
