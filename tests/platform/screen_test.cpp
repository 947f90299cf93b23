#include "platform/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <vector>

#include "screen_text.h"

namespace corvane {
namespace {

TEST(Screen, WritesWrapsAfterLastColumnAndScrollsRowsOneTo24) {
  Screen s;
  s.moveCursor(25, 1);
  s.writeText("status");
  s.moveCursor(24, 79);
  s.writeText("ab");  // b lands in column 80, the cursor wraps and rows scroll
  EXPECT_EQ(s.cursorRow(), 24);
  EXPECT_EQ(s.cursorColumn(), 1);
  EXPECT_EQ(rowText(s, 23).substr(78, 2), "ab");
  EXPECT_EQ(rowText(s, 25).substr(0, 6), "status");
  s.writeText("x\ry\nz\a");
  EXPECT_TRUE(s.takeBell());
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

// Codes 28 and 29 step over the row ends of the current width; 28 in the last cell of
// row 24 scrolls rows 1-24 and leaves row 25 where it is.
TEST(Screen, CursorCodesStepOverRowEndsOfTheWidth) {
  struct Case {
    int width;
    std::pair<int, int> from;
    const char* codes;
    std::pair<int, int> to;
  };
  const Case cases[] = {
      {40, {5, 1}, "\x1d", {4, 40}},  {40, {5, 40}, "\x1c", {6, 1}},  {80, {5, 80}, "\x1c", {6, 1}},
      {80, {24, 80}, "\x1c", {24, 1}}, {40, {24, 40}, "\x1c", {24, 1}}, {80, {3, 2}, "\x1d\x1d\x1d", {2, 79}},
  };
  for (const Case& c : cases) {
    Screen s;
    s.setTextMode(c.width);
    s.moveCursor(1, 1);
    s.writeText("top");
    s.moveCursor(25, 1);
    s.writeText("status");
    s.moveCursor(c.from.first, c.from.second);
    s.writeText(c.codes);
    EXPECT_EQ(std::make_pair(s.cursorRow(), s.cursorColumn()), c.to) << c.width << " from " << c.from.first << "," << c.from.second;
    const bool scrolled = c.from.first == 24 && c.to.first == 24;
    EXPECT_EQ(rowTrimmed(s, 1), scrolled ? "" : "top");
    EXPECT_EQ(rowTrimmed(s, 25), "status");
  }
}

TEST(Screen, FormFeedClearsEveryRowInTheCurrentColoursAndHomes) {
  Screen s;
  s.moveCursor(25, 1);
  s.writeText("status");
  s.moveCursor(12, 30);
  s.setColours(14, 1);
  s.writeText("\x0c");
  EXPECT_EQ(s.cursorRow(), 1);
  EXPECT_EQ(s.cursorColumn(), 1);
  for (int r : {1, 12, 25}) {
    EXPECT_EQ(rowTrimmed(s, r), "") << "row " << r;
    EXPECT_EQ(s.colourAt(r, 80), (Colour{14, 1})) << "row " << r;
  }
}

TEST(Screen, OmittedCursorSettingsKeepTheirValues) {
  Screen s;
  s.moveCursor(7, 9, false);
  s.moveCursor({}, 20);
  EXPECT_EQ(s.cursorRow(), 7);
  EXPECT_EQ(s.cursorColumn(), 20);
  EXPECT_FALSE(s.cursorVisible());
  s.moveCursor(3, {});
  EXPECT_EQ(s.cursorColumn(), 20);
  s.moveCursor({}, {}, true);
  EXPECT_EQ(std::make_pair(s.cursorRow(), s.cursorColumn()), std::make_pair(3, 20));
  EXPECT_TRUE(s.cursorVisible());
  s.setCursorShape(1, 7);
  EXPECT_EQ(s.cursorShapeFirst(), 1);
  EXPECT_EQ(s.cursorShapeLast(), 7);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST(Screen, ColoursAbove15Blink) {
  Screen s;
  for (auto [given, kept] : {std::pair{7, 7}, {15, 15}, {16 + 4, 20}, {7 + 32, 23}, {15 + 32, 31}}) {
    s.setColours(given, 1);
    EXPECT_EQ(s.colours(), (Colour{kept, 1})) << given;
  }
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// A cell keeps its colours in one attribute byte: every foreground (blinking ones too)
// on every background comes back as written, and colours given to a scroll or a clear
// are kept as setColours keeps them.
TEST(Screen, CellsKeepEveryColourTheyWereWrittenIn) {
  Screen s;
  for (int fg = 0; fg < 32; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      s.setColours(fg, bg);
      s.moveCursor(1 + bg, 1 + fg);
      s.writeText("\xdb");
      EXPECT_EQ(s.colourAt(1 + bg, 1 + fg), (Colour{fg, bg})) << fg << " on " << bg;
      EXPECT_EQ(s.cellChar(1 + bg, 1 + fg), 0xdb);
    }
  }
  s.scrollRows(20, 21, ScrollDirection::Up, Colour{7 + 32, 9});
  EXPECT_EQ(s.colourAt(21, 5), (Colour{23, 1}));
  s.clearRegion(22, 1, 22, 80, Colour{15 + 32, 4});
  EXPECT_EQ(s.colourAt(22, 80), (Colour{31, 4}));
}

// Text longer than a row fills it to the last column of the width and goes on at the
// start of the next; at row 24 the rows scroll under it.
TEST(Screen, LongTextFillsRowByRow) {
  for (int width : {40, 80}) {
    Screen s;
    s.setTextMode(width);
    s.setColours(14, 1);
    s.moveCursor(23, 1);
    std::string text;
    for (int i = 0; i < 2 * width + 5; ++i) text += static_cast<char>('a' + i % 26);
    s.writeText(text);
    EXPECT_EQ(rowText(s, 22).substr(0, static_cast<std::size_t>(width)), text.substr(0, static_cast<std::size_t>(width))) << width;
    EXPECT_EQ(rowText(s, 23).substr(0, static_cast<std::size_t>(width)), text.substr(static_cast<std::size_t>(width), static_cast<std::size_t>(width))) << width;
    EXPECT_EQ(rowTrimmed(s, 24), text.substr(2 * static_cast<std::size_t>(width))) << width;
    EXPECT_EQ(s.colourAt(24, 5), (Colour{14, 1}));
    EXPECT_EQ(std::make_pair(s.cursorRow(), s.cursorColumn()), std::make_pair(24, 6)) << width;
  }
}

// writeTextUntil shows and acts as writeText does up to the first stop, which it leaves.
TEST(Screen, WriteTextUntilLeavesTheFirstStop) {
  struct Case {
    const char* name;
    Bytes text;
    std::uint32_t stops;
    std::size_t taken;
    std::string row1, row2;
  };
  const std::uint32_t crAndEscape = 1u << 13 | 1u << 27;
  const Case cases[] = {
      {"NoStops", "ab\x1b" "c", 0, 4, "ab\x1b" "c", ""},
      {"StopsAtEscape", "ab\x1b" "c", crAndEscape, 2, "ab", ""},
      {"AStopThatWouldActIsLeftToo", "ab\rc", crAndEscape, 2, "ab", ""},
      {"ActingCodesBeforeTheStopAct", "a\nb\x1b", crAndEscape, 3, "a", "b"},  // 10 starts the next row at column 1
      {"StopFirst", "\x1b" "ab", crAndEscape, 0, "", ""},
      {"NoStopInTheText", "abc", crAndEscape, 3, "abc", ""},
  };
  for (const Case& c : cases) {
    Screen s;
    EXPECT_EQ(s.writeTextUntil(c.text, c.stops), c.taken) << c.name;
    EXPECT_EQ(rowTrimmed(s, 1), c.row1) << c.name;
    EXPECT_EQ(rowTrimmed(s, 2), c.row2) << c.name;
  }
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Each row leaving the top is told with its cells as they were, at the width of the
// screen; a scroll that leaves row 1 in place and a scroll down tell nothing.
TEST(Screen, RowsScrolledOffTheTopAreToldWithTheirCells) {
  for (int width : {40, 80}) {
    Screen s;
    s.setTextMode(width);
    std::vector<std::vector<Cell>> told;
    s.setScrolledOff([&](std::span<const Screen::Code> row) {
      told.emplace_back();
      for (Screen::Code code : row) told.back().push_back(Screen::unpack(code));
    });
    for (int r = 1; r <= 3; ++r) {
      s.setColours(r, 7 - r);
      s.moveCursor(r, 1);
      s.writeText(std::string(1, static_cast<char>('A' + r - 1)));
    }
    s.setColours(7, 0);
    s.scrollRows(2, 24, ScrollDirection::Up, Colour{});
    s.scrollRows(1, 24, ScrollDirection::Down, Colour{});
    EXPECT_TRUE(told.empty()) << width;
    s.clearScreen();
    told.clear();

    s.setColours(2, 5);
    s.moveCursor(1, 1);
    s.writeText("top");
    s.scrollRows(1, 24, ScrollDirection::Up, Colour{});  // the emulation's line feed
    s.moveCursor(24, 1);
    s.writeText("\n");  // the console's new line
    ASSERT_EQ(told.size(), 2u) << width;
    ASSERT_EQ(told[0].size(), static_cast<std::size_t>(width));
    EXPECT_EQ(told[0][0], (Cell{'t', Colour{2, 5}}));
    EXPECT_EQ(told[0][2], (Cell{'p', Colour{2, 5}}));
    EXPECT_EQ(told[0][3], (Cell{' ', Colour{7, 0}}));
    EXPECT_EQ(told[1][0], (Cell{' ', Colour{7, 0}})) << "the blank row that came up to row 1";
    EXPECT_EQ(rowTrimmed(s, 1), "");
  }
}

// A clear of the whole text area tells its rows down to the last that shows anything:
// a row of spaces on a colour counts, one on black does not. Clears of less than the
// text area, and a clear of a blank screen, tell nothing.
TEST(Screen, ClearsOfTheWholeTextAreaTellItsRows) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> clear;
    int toldRows;
  };
  const Case cases[] = {
      {"form feed", [](Screen& s) { s.writeText("\f"); }, 20},
      {"clearScreen", [](Screen& s) { s.clearScreen(); }, 20},
      {"text mode", [](Screen& s) { s.setTextMode(80); }, 20},
      {"rows 1-24", [](Screen& s) { s.clearRegion(1, 1, 24, 80, Colour{}); }, 20},
      {"rows 1-25", [](Screen& s) { s.clearRegion(1, 1, 25, 80, Colour{}); }, 20},
      {"rows 2-24", [](Screen& s) { s.clearRegion(2, 1, 24, 80, Colour{}); }, 0},
      {"rows 1-23", [](Screen& s) { s.clearRegion(1, 1, 23, 80, Colour{}); }, 0},
      {"columns 1-79", [](Screen& s) { s.clearRegion(1, 1, 24, 79, Colour{}); }, 0},
  };
  for (const Case& c : cases) {
    Screen s;
    std::vector<std::vector<Cell>> told;
    s.setScrolledOff([&](std::span<const Screen::Code> row) {
      told.emplace_back();
      for (Screen::Code code : row) told.back().push_back(Screen::unpack(code));
    });
    c.clear(s);
    EXPECT_TRUE(told.empty()) << c.name << ": a blank screen";
    s.writeText("first");
    s.moveCursor(12, 1);
    s.writeText("middle");
    s.setColours(7, 1);
    s.moveCursor(20, 5);
    s.writeText("  ");  // blanks on blue
    s.setColours(7, 0);
    s.moveCursor(22, 1);
    s.writeText("    ");  // blanks on black
    s.moveCursor(25, 1);
    s.writeText("status");  // row 25 is not of the text area
    c.clear(s);
    ASSERT_EQ(static_cast<int>(told.size()), c.toldRows) << c.name;
    if (c.toldRows == 0) continue;
    EXPECT_EQ(told[0][0], (Cell{'f', Colour{}})) << c.name;
    EXPECT_EQ(told[11][5], (Cell{'e', Colour{}})) << c.name;
    EXPECT_EQ(told[19][4], (Cell{' ', Colour{7, 1}})) << c.name;
  }
}

// A cell holding a character CP437 lacks keeps it, with its stand-in and colour,
// through scrolling and the scrolled-off listener; CP437 cells are as they were.
TEST(Screen, CellsKeepACharacterCp437Lacks) {
  Screen s;
  std::vector<Cell> told;
  s.setScrolledOff([&](std::span<const Screen::Code> row) {
    told.clear();
    for (Screen::Code code : row) told.push_back(Screen::unpack(code));
  });
  const Cell euro{'?', Colour{12, 1}, u'\u20ac'};
  const Cell blinking{196, Colour{23, 7}};
  s.putCell(1, 1, euro);
  s.putCell(1, 80, blinking);
  EXPECT_EQ(s.cell(1, 1), euro);
  EXPECT_EQ(s.cellChar(1, 1), '?') << "what readers of CP437 see";
  EXPECT_EQ(s.cell(1, 80), blinking);
  EXPECT_EQ(Screen::unpack(Screen::codeOf(euro)), euro);
  EXPECT_EQ(Screen::codeOf(Cell{'A', Colour{7, 0}}) & 0xffff, 0x0700u | 'A') << "a CP437 cell's two bytes";
  s.scrollRows(1, 24, ScrollDirection::Up, Colour{});
  ASSERT_EQ(told.size(), 80u);
  EXPECT_EQ(told[0], euro);
  EXPECT_EQ(told[79], blinking);
  s.putCell(3, 1, euro);
  s.moveCursor(3, 1);
  s.writeText("x");
  EXPECT_EQ(s.cell(3, 1), (Cell{'x', s.colours()})) << "text written over it is CP437 again";
}

}  // namespace
}  // namespace corvane
