/*
 * Exercises the screen operations directly, without received bytes, and reads back characters,
 * colours and cursor. Colours come from three places that the cases keep apart by giving them
 * different values: the cell under the cursor, the colours in effect and the session's settings.
 */
#include "emulation/screen_ops.h"

#include <gtest/gtest.h>

#include "session/screen_text.h"
#include "session/session_fixture.h"

namespace corvane {
namespace {

class ScreenOps : public SessionFixture {
 protected:
  Colour colour(int r, int c) { return screen().cell(r, c).colour; }
};

// Scrolled-in rows and erased cells take the colour found under the cursor, not the
// colours in effect.
TEST_F(ScreenOps, NewRowsAndErasedCellsTakeTheColourAtTheCursor) {
  screen().setColours(2, 5);
  screen().moveCursor(24, 10);
  print(session(), "Z");
  screen().setColours(7, 0);
  // Printing moved the cursor on, so it goes back onto the Z, whose cell is 2 on 5 while 7 on 0 is
  // in effect. The scroll must fill row 24 from that cell.
  screen().moveCursor(24, 10);
  lineFeed(screen());
  EXPECT_EQ(row(23), "         Z");
  EXPECT_EQ(colour(24, 1), (Colour{2, 5}));
  EXPECT_EQ(cursor(), std::make_pair(24, 10));

  screen().moveCursor(1, 1);
  // Row 1 now holds what was row 2, in 7 on 0, so the new top row takes that colour and the Z
  // returns to row 24 with its own.
  reverseLineFeed(screen());
  EXPECT_EQ(colour(1, 80), (Colour{7, 0}));
  EXPECT_EQ(row(24), "         Z") << "the row scrolled back down";

  screen().setColours(1, 3);
  screen().moveCursor(24, 10);
  eraseToEndOfScreen(screen());
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(colour(24, 10), (Colour{2, 5})) << "the cell under the cursor had 2 on 5";
  EXPECT_EQ(colour(24, 80), (Colour{2, 5}));
  EXPECT_EQ(colour(24, 9), (Colour{7, 0})) << "left of the cursor stays";
  EXPECT_EQ(colour(25, 10), (Colour{7, 0})) << "row 25 is not erased";
}

TEST_F(ScreenOps, GraphicsMapCoversExactly95To127) {
  // 94 and 128 lie just outside the mapped range and come back unchanged, as does 65; 95 and 127
  // are its two ends, and both show as a blank (32).
  const std::pair<int, int> cases[] = {{94, 94}, {95, 32}, {96, 4}, {97, 177}, {106, 217}, {108, 218}, {113, 196},
                                       {120, 179}, {125, 156}, {126, 250}, {127, 32}, {128, 128}, {65, 65}};
  for (const auto& [in, shown] : cases) EXPECT_EQ(graphicsGlyph(static_cast<std::uint8_t>(in)), shown) << in;
}

TEST_F(ScreenOps, ColumnSwitchesUseTheSettingsColoursAndClear) {
  state().foreground = 6;
  state().background = 2;
  screen().setColours(15, 4);
  print(session(), "old text");
  session().emulation->setColumns(40);
  EXPECT_EQ(screen().width(), 40);
  EXPECT_FALSE(state().wideScreen);
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(colour(12, 40), (Colour{6, 2}));
  EXPECT_EQ(screen().colours(), (Colour{6, 2}));
  // Row 25 is empty at 40 columns; the switch back to 80 draws it again.
  EXPECT_EQ(row(25), "");
  session().emulation->setColumns(80);
  EXPECT_EQ(screen().width(), 80);
  EXPECT_TRUE(state().wideScreen);
  EXPECT_EQ(colour(12, 80), (Colour{6, 2}));
  EXPECT_EQ(row(25).substr(0, 13), " ^PrtSc=prnt ");
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

}  // namespace
}  // namespace corvane
