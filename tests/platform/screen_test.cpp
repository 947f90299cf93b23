#include "platform/screen.h"

#include <gtest/gtest.h>

#include "screen_text.h"

namespace corvane {
namespace {

TEST(Screen, WritesWrapsAfterLastColumnAndScrollsRowsOneTo24) {
  Screen s;
  int bells = 0;
  s.setBell([&] { ++bells; });
  s.moveCursor(25, 1);
  s.writeText("status");
  s.moveCursor(24, 79);
  s.writeText("ab");  // b lands in column 80, the cursor wraps and rows scroll
  EXPECT_EQ(s.cursorRow(), 24);
  EXPECT_EQ(s.cursorColumn(), 1);
  EXPECT_EQ(rowText(s, 23).substr(78, 2), "ab");
  EXPECT_EQ(rowText(s, 25).substr(0, 6), "status");
  s.writeText("x\ry\nz\a");
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(rowText(s, 21).substr(78, 2), "ab");
  EXPECT_EQ(rowText(s, 22).substr(0, 1), "x");
  EXPECT_EQ(rowText(s, 23).substr(0, 1), "y");
  EXPECT_EQ(rowText(s, 24).substr(0, 1), "z");
}

TEST(Screen, CursorCodes28And29) {
  Screen s;
  s.moveCursor(5, 1);
  s.writeText("\x1d");  // 29 at column 1: last column of the row above
  EXPECT_EQ(s.cursorRow(), 4);
  EXPECT_EQ(s.cursorColumn(), 80);
  s.writeText("\x1c");  // 28 at the last column: start of the next row
  EXPECT_EQ(s.cursorRow(), 5);
  EXPECT_EQ(s.cursorColumn(), 1);
  s.moveCursor(1, 1);
  s.writeText("\x1d");
  EXPECT_EQ(s.cursorRow(), 1);
  EXPECT_EQ(s.cursorColumn(), 1);
}

TEST(Screen, FortyColumnsWrapAtForty) {
  Screen s;
  s.setTextMode(40);
  s.writeText(std::string(41, 'q'));
  EXPECT_EQ(s.cursorRow(), 2);
  EXPECT_EQ(s.cursorColumn(), 2);
}

TEST(Screen, ScrollBandAndClearRegionLeaveOthersAlone) {
  Screen s;
  for (int r = 1; r <= 25; ++r) {
    s.moveCursor(r, 1);
    s.writeText(std::string(1, static_cast<char>('A' + r - 1)));
  }
  s.scrollRows(3, 5, ScrollDirection::Down, Colour{1, 2});
  EXPECT_EQ(s.cellChar(3, 1), ' ');
  EXPECT_EQ(s.colourAt(3, 1), (Colour{1, 2}));
  EXPECT_EQ(s.cellChar(4, 1), 'C');
  EXPECT_EQ(s.cellChar(5, 1), 'D');
  EXPECT_EQ(s.cellChar(6, 1), 'F');
  s.moveCursor(10, 10);
  s.clearRegion(1, 1, 2, 1, Colour{4, 0});
  EXPECT_EQ(s.cellChar(1, 1), ' ');
  EXPECT_EQ(s.cellChar(2, 1), ' ');
  EXPECT_EQ(s.colourAt(2, 1), (Colour{4, 0}));
  EXPECT_EQ(s.cursorRow(), 10);
  EXPECT_EQ(s.cellChar(25, 1), 'Y');
}

}  // namespace
}  // namespace corvane
