/*
 * Checks what is written on row 25 and the messages that stand elsewhere: the help line, the row
 * of Alt-key strings, status messages, the message for a lost line, inline messages and the
 * proceed marker. The fixture parks the cursor at row 10, column 5 in normal colours, and the
 * routines for row 25 have to bring both back after drawing. On that row the last column stays
 * unwritten, so texts are laid out for 79 cells at most.
 */
#include "session/status_line.h"

#include <gtest/gtest.h>

#include "session/screen_text.h"
#include "session/session_fixture.h"
#include "session/error_handler.h"

namespace corvane {
namespace {

// Spelled out here, not taken from the program, so that a changed text fails the test. Its 78
// characters and the blank before them fill columns 1 to 79.
const std::string kHelp = "^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help";

class StatusLine : public SessionFixture {
 protected:
  // The cursor is placed last and serves as the reference position: drawing row 25 must leave it
  // at 10, 5.
  void SetUp() override {
    SessionFixture::SetUp();
    state().foreground = 7;
    state().background = 1;
    state().highlight = 14;
    normalColours(session());
    screen().moveCursor(10, 5);
  }
  Colour colour(int r, int c) { return screen().cell(r, c).colour; }
  const Colour normal{7, 1}, reverse{1, 7}, highlight{14, 1};
};

TEST_F(StatusLine, HelpLineIsASpaceThenTheTextInReverseVideo) {
  ASSERT_EQ(kHelp.size(), 78u);
  drawStatusLine(session());
  EXPECT_EQ(row(25), " " + kHelp);
  EXPECT_EQ(colour(25, 1), normal);
  EXPECT_EQ(colour(25, 2), reverse);
  EXPECT_EQ(colour(25, 79), reverse);
  EXPECT_EQ(screen().colours(), normal);
  EXPECT_EQ(cursor(), std::make_pair(10, 5));
  // Drawing also records the cursor's place in the state, where other code can read it.
  EXPECT_EQ(state().savedRow, 10);
  EXPECT_EQ(state().savedColumn, 5);
}

TEST_F(StatusLine, WithoutTheHelpLineRow25IsBlanked) {
  // Fills the row first; otherwise the check for blanks would pass on a row that had never been
  // written.
  drawStatusLine(session());
  state().helpLineOn = false;
  drawStatusLine(session());
  EXPECT_EQ(rowText(screen(), 25).substr(0, 79), std::string(79, ' '));
  EXPECT_EQ(cursor(), std::make_pair(10, 5));
}

// One non-empty string is enough to replace the help text. Keys 1 to 9 get 8 cells each, the digit
// and 7 of the string; 0 starts at column 73 and has 6 cells for its string, ending at 79. Index 0
// belongs to key 1 and index 9 to key 0. So "1234567" is cut to "123456", and the ten bytes of key
// 3 to seven, the first of them a control byte drawn as A at column 18.
TEST_F(StatusLine, AnAltKeyStringShowsTheRowOfAltKeys) {
  state().crSubstitute = "}";
  state().macros.tempAltStrings[0] = "ATDT\r";
  state().macros.tempAltStrings[2] = "\x01" "bcdefghij";
  state().macros.tempAltStrings[9] = "1234567";
  // Hides the cursor without moving it, to show that drawing turns it on again.
  screen().moveCursor({}, {}, false);
  drawStatusLine(session());
  std::string expected = "1ATDT}  2       3Abcdefg";
  for (char k = '4'; k <= '9'; ++k) expected += k + std::string(7, ' ');
  expected += "0123456";
  EXPECT_EQ(rowText(screen(), 25).substr(0, 79), expected);
  EXPECT_EQ(colour(25, 1), normal);
  EXPECT_EQ(colour(25, 2), reverse);
  EXPECT_EQ(colour(25, 8), reverse);   // a blank past the end of the string
  EXPECT_EQ(colour(25, 18), (Colour{14, 7}));  // the control byte: highlight on foreground
  EXPECT_EQ(colour(25, 19), reverse);
  EXPECT_EQ(colour(25, 73), normal);
  EXPECT_TRUE(screen().cursorVisible());
  EXPECT_EQ(cursor(), std::make_pair(10, 5));
}

TEST_F(StatusLine, MessageIsCutTo78AndPaddedOverThePreviousOne) {
  state().statusMessage = std::string(100, 'm');
  showStatusMessage(session());
  // The cut is made in the state too, not just on the screen. With the marker in column 1, 78
  // characters reach column 79.
  EXPECT_EQ(state().statusMessage, std::string(78, 'm'));
  EXPECT_EQ(rowText(screen(), 25).substr(0, 79), "\x10" + std::string(78, 'm'));

  // A short message must wipe the long one before it: marker, 2 letters and 76 blanks make 79
  // cells.
  state().statusMessage = "Hi";
  showStatusMessage(session());
  EXPECT_EQ(rowText(screen(), 25).substr(0, 79), "\x10Hi" + std::string(76, ' '));
  EXPECT_EQ(colour(25, 1), highlight);
  EXPECT_EQ(colour(25, 2), reverse);
  EXPECT_EQ(colour(25, 79), reverse);
  EXPECT_EQ(screen().colours(), normal);
  EXPECT_EQ(cursor(), std::make_pair(10, 5));
  EXPECT_EQ(state().savedRow, 10);
}

// Row 25 after a command that had its own message there: the lost line's message while
// the line is lost (whatever the command left in statusMessage), else the help line.
TEST_F(StatusLine, RestoredRowTellsOfALostLineUntilItIsReopened) {
  for (const char* text : {kLineLostText, kLineAwaitedText, "Line closed: Alt-H tries again"}) {
    state().lineLost = true;
    state().lineLostText = text;
    // Stands for what a file transfer leaves behind. The text for the lost line has to win over
    // it.
    state().statusMessage = " Receiving B:X.BIN  (ALT-R to Terminate)";
    restoreStatusLine(session());
    EXPECT_EQ(row(25), std::string("\x10") + text);
    EXPECT_EQ(cursor(), std::make_pair(10, 5));
  }
  state().lineLost = false;
  restoreStatusLine(session());
  EXPECT_EQ(row(25), " " + kHelp);
}

TEST_F(StatusLine, InlineMessageStandsAtTheCursorInHighlight) {
  state().statusMessage = "CHECK PRINTER";
  screen().moveCursor(3, 4);
  showInlineMessage(session());
  // 13 letters and two brackets on either side take 17 cells, columns 4 to 20, so the cursor ends
  // at 21, behind the message and not back at its start.
  EXPECT_EQ(row(3), "   <<CHECK PRINTER>>");
  EXPECT_EQ(colour(3, 4), highlight);
  EXPECT_EQ(colour(3, 20), highlight);
  EXPECT_EQ(cursor(), std::make_pair(3, 21));
  EXPECT_EQ(screen().colours(), normal);
}

// At 40 columns row 25 is cut short of its last column, so nothing wraps and the
// terminal area never scrolls.
TEST_F(StatusLine, At40ColumnsRow25IsCutAndTheTextAreaStays) {
  screen().setTextMode(40);
  print(session(), "keep");
  screen().moveCursor(24, 1);
  print(session(), "bottom");
  state().statusMessage = "a message that is longer than forty columns";
  showStatusMessage(session());
  // The marker or blank counts as one of the 39 cells. The rows checked below would have moved up
  // if column 40 had been written and the screen had scrolled.
  EXPECT_EQ(row(25), ("\x10" + state().statusMessage).substr(0, 39));
  drawStatusLine(session());
  EXPECT_EQ(row(25), (" " + kHelp).substr(0, 39));
  EXPECT_EQ(row(1), "keep");
  EXPECT_EQ(row(24), "bottom");
  EXPECT_EQ(cursor(), std::make_pair(24, 7));
}

TEST_F(StatusLine, ProceedMarkerEndsItsLineAndTheTextGoesOnBelow) {
  for (const bool earlier : {false, true}) {
    // Replaces the session, so references to the one before are no longer valid. The screen
    // belongs to the platform and outlives it, hence the clearing for each round.
    Session& s = useEdition(earlier ? Edition::earlier() : Edition::current());
    screen().clearScreen();
    screen().moveCursor(5, 1);
    printProceed(s);
    EXPECT_EQ(row(5), earlier ? "===Proceed ..." : "===Proceed...");
    EXPECT_EQ(cursor(), std::make_pair(6, 1));
    EXPECT_EQ(s.state.savedRow, 6);
    EXPECT_EQ(s.state.savedColumn, 1);
  }
}

// numberText() puts a blank where a minus would stand and one behind, so 5 becomes " 5 " and -12
// becomes "-12 ". joinedNumber() leaves out the blank behind, for text that follows directly.
TEST(NumberTexts, LeadingSpaceOrMinusAndTrailingSpaceInMessages) {
  EXPECT_EQ(numberText(5), " 5 ");
  EXPECT_EQ(numberText(0), " 0 ");
  EXPECT_EQ(numberText(-12), "-12 ");
  EXPECT_EQ(joinedNumber(60), " 60");
  EXPECT_EQ(joinedNumber(-3), "-3");
}

}  // namespace
}  // namespace corvane
