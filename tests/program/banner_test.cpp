/*
 * Draws the opening banner and the command summary into a session's screen and compares the result
 * cell by cell with boxes built here. Both boxes are 40 cells wide and start at column 39. The
 * expected rows come from two small builders, one for horizontal lines and one for framed text,
 * fed with the text tables of each edition. The banner is drawn from the cursor's row downwards,
 * while the summary has fixed rows and puts the cursor back at the saved terminal position.
 */
#include "program/banner.h"

#include <gtest/gtest.h>

#include "session/screen_text.h"
#include "session/session_fixture.h"

namespace corvane {
namespace {

// One corner or edge, 38 fill characters and the other edge give the 40 cells that box() reads.
std::string rule(char left, char fill, char right) { return left + std::string(38, fill) + right; }
// The text may have at most 38 bytes: a longer one would make the unsigned subtraction wrap round
// and the string constructor throw.
std::string boxed(const std::string& text) { return "\xb3" + text + std::string(38 - text.size(), ' ') + "\xb3"; }

const std::vector<std::string> kUpperBanner = {
    "      =====   CORVANE III    =====",
    "",
    "       Communications Program for",
    "       The IBM Personal Computer",
    "",
};
// The later edition shows all of these lines, the earlier one just the first three.
const std::vector<std::string> kLowerBanner = {
    " Press: <Home> for command summary",
    "        <Alt>-E if you can't see",
    "               your keyboard input",
    "        <Ctr>-Home for Split",
    "              Screen Operation",
};

// Twenty lines, one for each of rows 4 to 23. A hex escape takes in every hex digit after it, so
// \x18 ends here only because P is not one; before a letter from A to F the literal would have to
// be split.
const std::vector<std::string> kSummary = {
    " \x18PrtSc =  print screen contents",
    " ^PrtSc =  contin. printout (or ^PgUp)",
    "  Alt-R =  Receive a file  (or PgDn)",
    "  Alt-T =  Transmit a file  (or PgUp)",
    " XMODEM '=x'  pacing '=p'  binary '=b'",
    "  Alt-H =  Hang up (Disconnect)",
    "  Alt-V =  View file   Alt-Y = delete",
    " Alt-D = Dial number  Alt-Q = Redial",
    "  Alt-I = Set Alt-1/0 from file",
    "  Alt-K =  set/clear Func keys (Alt-J)",
    "  Alt-=    set/clear temp Alt keys",
    " Alt-E = Echo toggle  Alt-M = Message",
    " Alt-S = Screendump   Alt-C = Clearsc",
    " Alt-P = Comm Parms Alt-F = Defaults",
    "  Alt-U = Unload Alt-1/0 to file",
    " Alt-L = Dflt. drive  Alt-Z = Time",
    " Alt-W = Margin bell Alt-A = Width",
    "  Alt-G = Get a new subdirectory",
    "  Alt-X =  eXit to DOS",
    "Ctrl-End = send sustained Break signal",
};

const std::vector<std::string> kEarlierSummary = {
    " \x18PrtSc =  print screen contents",
    " ^PrtSc =  contin. printout (or ^PgUp)",
    "  Alt-R =  Receive a file  (or PgDn)",
    "  Alt-T =  Transmit a file  (or PgUp)",
    " transmit: pacing '=p'  binary '=b'",
    "tran/recv: XMODEM '=x'",
    "  Alt-V =  View file   Alt-Y = delete",
    "  Alt-D =  Dialing directory",
    "  Alt-Q =  redial last number",
    "  Alt-K =  set/clear Func keys (Alt-J)",
    "  Alt-=    set/clear temp Alt keys",
    " Alt-E = Echo toggle  Alt-M = Message",
    " Alt-S = Screendump   Alt-C = Clearsc",
    "  Alt-P =  communications Parameters",
    "  Alt-F =  set program deFaults",
    "  Alt-L =  change Logged drive",
    "  Alt-W =  set margin Width alarm",
    "  Alt-Z =  elapsed time/current call",
    "  Alt-X =  eXit to DOS",
    "Ctrl-End = send sustained Break signal",
};

class Banner : public SessionFixture {
 protected:
  // The 40 cells of the box on a row, from column 39.
  std::string box(int r) { return cells(r, 39, 40); }
  // Columns 1 to 38 lie left of the frame, which begins at column 39.
  void expectLeftHalfBlank(int r) { EXPECT_EQ(cells(r, 1, 38), std::string(38, ' ')) << "row " << r; }
};

TEST_F(Banner, BoxAndVersionLineByteForByte) {
  // Starting on row 2 shows that the banner follows the cursor: the box takes 1 + 5 + 1 + 5 + 1 =
  // 13 rows, 2 to 14, then the version line stands on row 15 and the cursor ends on 16, with row 1
  // untouched.
  screen().moveCursor(2, 1);
  drawBanner(session());
  std::vector<std::string> expected = {rule('\xd5', '\xcd', '\xb8')};
  for (const auto& line : kUpperBanner) expected.push_back(boxed(line));
  expected.push_back(rule('\xb3', '\xc4', '\xb3'));
  for (const auto& line : kLowerBanner) expected.push_back(boxed(line));
  expected.push_back(rule('\xd4', '\xcd', '\xbe'));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(box(2 + static_cast<int>(i)), expected[i]) << "row " << 2 + i;
    expectLeftHalfBlank(2 + static_cast<int>(i));
  }
  EXPECT_EQ(row(15), std::string(39, ' ') + "(DOS 2.1 Version - Requires 128K)");
  EXPECT_EQ(cursor(), std::make_pair(16, 1));
  EXPECT_EQ(row(1), "");
}

TEST_F(Banner, EarlierEditionHasEightLinesAndNoVersionLine) {
  useEdition(Edition::earlier());
  screen().moveCursor(2, 1);
  drawBanner(session());
  std::vector<std::string> expected = {rule('\xd5', '\xcd', '\xb8')};
  for (const auto& line : kUpperBanner) expected.push_back(boxed(line));
  expected.push_back(rule('\xb3', '\xc4', '\xb3'));
  // With three lower lines the box has 11 rows, 2 to 12, so the cursor ends on row 13, which stays
  // empty.
  for (std::size_t i = 0; i < 3; ++i) expected.push_back(boxed(kLowerBanner[i]));
  expected.push_back(rule('\xd4', '\xcd', '\xbe'));
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(box(2 + static_cast<int>(i)), expected[i]) << "row " << 2 + i;
  EXPECT_EQ(row(13), "");
  EXPECT_EQ(cursor(), std::make_pair(13, 1));
}

class CommandSummary : public Banner {
 protected:
  // Row r shows lines[r - 4] without a bounds check, so a table passed here needs at least 20
  // lines.
  void expectBox(const std::vector<std::string>& lines) {
    EXPECT_EQ(box(1), rule('\xd5', '\xcd', '\xb8'));
    EXPECT_EQ(box(2), "\xb3  ===CORVANE III  COMMAND SUMMARY===  \xb3");
    EXPECT_EQ(box(3), rule('\xc3', '\xc4', '\xb4'));
    for (int r = 4; r <= 23; ++r) EXPECT_EQ(box(r), boxed(lines[static_cast<std::size_t>(r - 4)])) << "row " << r;
    EXPECT_EQ(box(24), rule('\xc0', '\xcd', '\xd9'));
  }
};

TEST_F(CommandSummary, BoxOnTheRightAndTheCursorBackAtTheTerminalText) {
  print(session(), "left side text stays");
  state().savedRow = 1;
  state().savedColumn = 21;
  // The cursor is moved away from the saved position on purpose, so that ending at (1, 21) can
  // only come from savedRow and savedColumn and not from where it stood at the call.
  screen().moveCursor(12, 12);
  showCommandSummary(session());
  expectBox(kSummary);
  EXPECT_EQ(cells(1, 1, 20), "left side text stays");
  EXPECT_EQ(cursor(), std::make_pair(1, 21));
  EXPECT_EQ(row(25), "") << "row 25 is not the summary's";
}

TEST_F(CommandSummary, EarlierEditionLines) {
  useEdition(Edition::earlier());
  showCommandSummary(session());
  expectBox(kEarlierSummary);
}

TEST_F(CommandSummary, From40ColumnsItSwitchesTo80First) {
  state().foreground = 2;
  state().background = 4;
  state().wideScreen = false;
  screen().setTextMode(40);
  print(session(), "narrow text");
  // This is where the 11 characters of "narrow text" end. The change of width clears the screen,
  // so the position is no longer of use and the cursor is expected at (1, 1) instead.
  state().savedRow = 1;
  state().savedColumn = 12;
  showCommandSummary(session());
  EXPECT_EQ(screen().width(), 80);
  EXPECT_TRUE(state().wideScreen);
  EXPECT_EQ(row(1).substr(0, 38), std::string(38, ' ')) << "the screen was cleared";
  expectBox(kSummary);
  EXPECT_EQ(row(25).substr(0, 13), " ^PrtSc=prnt ");
  // This cell lies left of the box, so its colours come from the clearing with foreground 2 and
  // background 4.
  EXPECT_EQ(screen().cell(10, 1).colour, (Colour{2, 4}));
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

}  // namespace
}  // namespace corvane
