/*
 * Tests the drawing of boxes, dividers and titles by comparing screen rows byte for byte. Where it
 * matters what a box leaves alone, the screen is first filled with a different letter on each row,
 * so that a stray write or a scroll shows at once. In the expected texts, rowText gives all 80
 * cells of a row, while row leaves trailing blanks off.
 */
#include "session/line_box.h"

#include <gtest/gtest.h>

#include "session/screen_text.h"
#include "session/session_fixture.h"

namespace corvane {
namespace {

class LineBox : public SessionFixture {
 protected:
  // Row r full of letter r ('a' on row 1), so that what the box leaves alone shows,
  // and a scroll too. The last cells of rows 24 and 25 cannot be written without one.
  void fillScreen() {
    for (int r = 1; r <= 25; ++r) {
      // Each row is placed by its own cursor move, so its letters do not depend on where the row
      // before left the cursor.
      screen().moveCursor(r, 1);
      print(session(), std::string(r >= 24 ? 79 : 80, letter(r)));
    }
  }
  static char letter(int r) { return static_cast<char>('a' + r - 1); }
};

std::string line(char left, char fill, char right, std::size_t inner) {
  return left + std::string(inner, fill) + right;
}

TEST_F(LineBox, KeyDirectoryFrameCellForCell) {
  state().foreground = 7;
  state().background = 1;
  normalColours(session());
  fillScreen();
  // Top row 1, left column 39, 19 rows by 40 columns. The box covers columns 39 to 78, which
  // leaves 38 letters on its left and 2 on its right, and 38 cells inside the sides.
  const Box box{1, 39, 19, 40, LineStyle::Double, LineStyle::Single};
  drawBox(session(), box, "===FUNCTION KEY DIRECTORY===");
  drawBoxDivider(session(), box, 15, LineStyle::Double);

  for (int r = 1; r <= 19; ++r) {
    const std::string left(38, letter(r));
    std::string expected;
    if (r == 1) {
      expected = line('\xd5', '\xcd', '\xb8', 38);
    } else if (r == 2) {
      // The title has 28 characters, so 10 of the 38 inner cells are spare, 5 on each side.
      expected = "\xb3     ===FUNCTION KEY DIRECTORY===     \xb3";
    } else if (r == 15) {
      expected = line('\xc6', '\xcd', '\xb5', 38);
    } else if (r == 19) {
      expected = line('\xd4', '\xcd', '\xbe', 38);
    } else {
      expected = line('\xb3', ' ', '\xb3', 38);
    }
    EXPECT_EQ(rowText(screen(), r), left + expected + std::string(2, letter(r))) << "row " << r;
  }
  // The row just below the box keeps its letters.
  EXPECT_EQ(row(20), std::string(80, letter(20)));
  EXPECT_EQ(screen().cell(10, 60).colour, (Colour{7, 1}));
}

TEST_F(LineBox, EachStyleHasItsOwnCornersAndTees) {
  struct Case {
    LineStyle across, down;
    std::string top, side, divider, bottom;
  };
  const Case cases[] = {
      {LineStyle::Single, LineStyle::Single, "\xda\xc4\xc4\xbf", "\xb3  \xb3", "\xc3\xc4\xc4\xb4", "\xc0\xc4\xc4\xd9"},
      {LineStyle::Double, LineStyle::Single, "\xd5\xcd\xcd\xb8", "\xb3  \xb3", "\xc6\xcd\xcd\xb5", "\xd4\xcd\xcd\xbe"},
      {LineStyle::Single, LineStyle::Double, "\xd6\xc4\xc4\xb7", "\xba  \xba", "\xc7\xc4\xc4\xb6", "\xd3\xc4\xc4\xbd"},
      {LineStyle::Double, LineStyle::Double, "\xc9\xcd\xcd\xbb", "\xba  \xba", "\xcc\xcd\xcd\xb9", "\xc8\xcd\xcd\xbc"},
  };
  for (const Case& c : cases) {
    screen().clearScreen();
    // The box starts on row 3, yet the divider is asked for as row 5 and appears there: its row
    // counts from the top of the screen, not of the box.
    const Box box{3, 5, 4, 4, c.across, c.down};
    drawBox(session(), box);
    drawBoxDivider(session(), box, 5, c.across);
    EXPECT_EQ(row(3), "    " + c.top);
    EXPECT_EQ(rowText(screen(), 4).substr(4, 4), c.side);
    EXPECT_EQ(row(5), "    " + c.divider);
    EXPECT_EQ(row(6), "    " + c.bottom);
  }
}

TEST_F(LineBox, TitleIsCentredAndCutToTheInside) {
  // Seven columns leave 5 inside. The 2 letters leave 3 cells over, and the odd one goes to the
  // right: one blank before, two after.
  drawBox(session(), {1, 1, 3, 7}, "ab");
  EXPECT_EQ(row(2), "\xb3 ab  \xb3");
  // Six columns leave room for 4 letters, so the title is cut to "tool".
  drawBox(session(), {5, 1, 3, 6}, "toolong");
  EXPECT_EQ(row(6), "\xb3tool\xb3");
}

TEST_F(LineBox, NeverWritesTheLastCellsOfTheBottomRows) {
  fillScreen();
  // This box reaches column 80 on rows 23 to 25. Row 23 gets its right corner, but on rows 24 and
  // 25 the last cell stays blank, because writing it would scroll the screen and row 1 would then
  // show b.
  drawBox(session(), {23, 71, 3, 10});
  EXPECT_EQ(row(1), std::string(80, 'a')) << "nothing scrolled";
  EXPECT_EQ(rowText(screen(), 23).substr(70), line('\xda', '\xc4', '\xbf', 8));
  EXPECT_EQ(rowText(screen(), 24).substr(70), "\xb3" + std::string(8, ' ') + " ");
  EXPECT_EQ(rowText(screen(), 25).substr(70), "\xc0" + std::string(8, '\xc4') + " ");
}

}  // namespace
}  // namespace corvane
