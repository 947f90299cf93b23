/*
 * Fills a screen with text at its corners and edges, prints it through the print-screen service,
 * and checks the bytes in lpt1.prn at each width.
 */
#include "platform/print_screen.h"

#include <gtest/gtest.h>

#include "platform/counting_idle.h"
#include "platform/linux_clock.h"
#include "platform/linux_printers.h"
#include "temp_dir.h"

namespace corvane {
namespace {

TEST(PrintScreen, AllRowsOfTheCurrentWidthToLpt1EachWithCrLf) {
  TempDir dir(true);
  LinuxClock clock;
  CountingIdle idle{clock};
  LinuxPrinters printers{idle, clock};
  for (int width : {80, 40}) {
    // Output left by the 80-column pass must not be counted in the 40-column one.
    std::filesystem::remove("lpt1.prn");
    Screen screen;
    screen.setTextMode(width);
    screen.writeText("top \xdb\x01");
    screen.moveCursor(25, 1);
    screen.writeText("status");
    screen.moveCursor(12, width);
    screen.writeText("E");
    printScreenService(screen, printers);

    std::string printed = readFile("lpt1.prn");
    std::size_t lineLength = static_cast<std::size_t>(width) + 2;
    // 25 rows of 82 or 42 bytes: 2050 or 1050. A wrong size ends the test here, before the offsets
    // below can run past the end.
    ASSERT_EQ(printed.size(), 25 * lineLength) << width;
    for (int row = 0; row < 25; ++row) EXPECT_EQ(printed.substr(row * lineLength + width, 2), "\r\n") << row;
    EXPECT_EQ(printed.substr(0, 7), "top \xdb\x01 ");
    EXPECT_EQ(printed[11 * lineLength + width - 1], 'E');
    EXPECT_EQ(printed.substr(24 * lineLength, 7), "status ");
  }
}

}  // namespace
}  // namespace corvane
