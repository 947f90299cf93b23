/*
 * Sends escape sequences through a whole session and checks what they leave on the screen, where
 * the cursor ends and what is answered. The table cases share one fixture: it sets the terminal
 * type, fills the screen if asked, places the cursor, delivers the chunks one at a time through
 * the remote line and compares the outcome after the last. Each case runs twice, in the chunks
 * given and again byte by byte, so a sequence may be cut anywhere. The later tests push bytes in
 * steps and check state that outlives one sequence, such as colours, printout, screen width and
 * the cursor key prefix.
 */
#include "emulation/escape_interpreter.h"

#include <gtest/gtest.h>

#include "emulation/switched_terminal.h"
#include "program/incoming.h"
#include "session/screen_text.h"
#include "session/session_fixture.h"

namespace corvane {
namespace {

// The default of 80 is a full row of the wide screen. Other counts give what is left of a partly
// erased row, or parameters far too long.
std::string line(char c, std::size_t n = 80) { return std::string(n, c); }
// Row r of the filled screen holds its letter: A on row 1 .. X on row 24.
char letter(int r) { return static_cast<char>('A' + r - 1); }

struct EmulationCase {
  const char* name;
  TerminalType type;
  bool filled;                // rows 1-23 full of their letters, row 24 up to column 79
                              // (a write in its last column would scroll), row 25 "row 25"
  std::pair<int, int> start;  // the cursor before
  std::vector<Bytes> chunks;
  // Only the rows listed are compared, so an empty list leaves the screen text unchecked. Leading
  // blanks count: five cells erased at the left are five spaces in the expected text.
  std::vector<std::pair<int, std::string>> rows;  // row number, text without trailing blanks
  std::pair<int, int> cursor;
  // Compared in every case: one that leaves it out requires that nothing at all was sent to the
  // remote side.
  Bytes answered = {};
};

// GoogleTest finds this overload by argument type and prints the name in its messages instead of a
// dump of the struct.
void PrintTo(const EmulationCase& c, std::ostream* os) { *os << c.name; }

// The session's engine, for what it keeps of the sequence being read.
const ClassicTerminal& engineOf(Session& session) { return dynamic_cast<const SwitchedTerminal&>(*session.emulation).classic(); }

class Emulation : public SessionFixture, public ::testing::WithParamInterface<EmulationCase> {
 protected:
  // Takes the chunks as an argument, so that both tests can use the same case with its bytes cut
  // differently; everything else comes from GetParam().
  void run(const std::vector<Bytes>& chunks) {
    const EmulationCase& c = GetParam();
    state().terminalType = c.type;
    if (c.filled) {
      for (int r = 1; r <= 24; ++r) {
        screen().moveCursor(r, 1);
        print(session(), line(letter(r), r == 24 ? 79 : 80));
      }
      screen().moveCursor(25, 1);
      print(session(), "row 25");
    }
    // After the filling, which moves the cursor itself.
    screen().moveCursor(c.start.first, c.start.second);
    // Each chunk is processed before the next is delivered. A sequence cut between two chunks
    // therefore passes only if the engine keeps its unfinished part from one call to the next.
    for (const Bytes& chunk : chunks) {
      remote().deliverNow(chunk);
      processIncoming(session());
    }
    for (const auto& [r, text] : c.rows) EXPECT_EQ(row(r), text) << "row " << r << "\n" << screenDump();
    EXPECT_EQ(cursor(), c.cursor);
    EXPECT_EQ(remote().sentText(), c.answered);
    EXPECT_FALSE(engineOf(session()).inEscape()) << "the sequence ended";
  }
};

TEST_P(Emulation, Sequence) { run(GetParam().chunks); }

// The same bytes arriving one chunk each: nothing of a sequence is lost between chunks.
TEST_P(Emulation, ByteByByte) {
  std::vector<Bytes> bytes;
  for (const Bytes& chunk : GetParam().chunks) {
    // Builds a string of one byte, b. The borders between the case's own chunks disappear here.
    for (const char b : chunk) bytes.emplace_back(1, b);
  }
  run(bytes);
}

// Short names for the tables below. Under N an escape byte is shown like a character, while a line
// feed still scrolls the text area.
constexpr auto A = TerminalType::Ansi;
constexpr auto V = TerminalType::Vt52;
constexpr auto N = TerminalType::None;

// Positions are row, then column, counted from 1. An address off the text area is dropped whole,
// not cut to the edge, but relative moves stop or wrap: right 3 from (1,79) passes (1,80) and
// (2,1) to (2,2). Erasing includes the cursor's cell: from column 5, four letters stay to its left
// or 75 to its right. In GraphicsCharactersOf95To127 the cursor at column 6 shows that the fifth
// character took a cell, though its blank is trimmed. Literals such as "\x1b" "D" are split
// because a hex escape would swallow the following hex digit.
INSTANTIATE_TEST_SUITE_P(
    Ansi, Emulation,
    ::testing::Values(
        EmulationCase{"CursorToRow10Column20", A, false, {1, 1}, {"\x1b[10;20H"}, {}, {10, 20}},
        EmulationCase{"CursorWithoutParametersHomes", A, false, {5, 5}, {"\x1b[H"}, {}, {1, 1}},
        EmulationCase{"CursorWithEmptyParametersHomes", A, false, {5, 5}, {"\x1b[;H"}, {}, {1, 1}},
        EmulationCase{"CursorToRow25IsIgnored", A, false, {5, 5}, {"\x1b[25;1H"}, {}, {5, 5}},
        EmulationCase{"CursorPastTheWidthIsIgnored", A, false, {5, 5}, {"\x1b[3;81H"}, {}, {5, 5}},
        EmulationCase{"HugeParameterIsIgnored", A, false, {5, 5}, {"\x1b[" + line('1', 300) + ";1H"}, {}, {5, 5}},
        EmulationCase{"CursorWithFSplitAcrossChunks", A, false, {1, 1}, {"\x1b", "[", "1", "2;", "4", "0f"}, {}, {12, 40}},
        EmulationCase{"ParametersDoNotCarryOver", A, false, {1, 1}, {"\x1b[5;10m", "\x1b[3H"}, {}, {3, 1}},
        EmulationCase{"PositionReportHasNoSpaces", A, false, {5, 12}, {"\x1b[6n"}, {}, {5, 12}, "\x1b[5;12R"},
        EmulationCase{"StatusReport", A, false, {1, 1}, {"\x1b[5n"}, {}, {1, 1}, "\x1b[0n"},
        EmulationCase{"Identify", A, false, {1, 1}, {"\x1bZ"}, {}, {1, 1}, "\x1b[?1;11c"},
        EmulationCase{"EraseDisplay2ClearsRows1To24Only", A, true, {7, 9}, {"\x1b[2J"}, {{1, ""}, {24, ""}, {25, "row 25"}}, {7, 9}},
        EmulationCase{"EraseDisplayFromCursor", A, true, {3, 5}, {"\x1b[J"}, {{2, line('B')}, {3, "CCCC"}, {4, ""}, {24, ""}, {25, "row 25"}},
                      {3, 5}},
        EmulationCase{"EraseDisplayToCursor", A, true, {3, 5}, {"\x1b[1J"}, {{1, ""}, {2, ""}, {3, "     " + line('C', 75)}, {4, line('D')}},
                      {3, 5}},
        EmulationCase{"EraseDisplayOtherDoesNothing", A, true, {3, 5}, {"\x1b[3J"}, {{3, line('C')}}, {3, 5}},
        EmulationCase{"EraseLineFromCursor", A, true, {3, 5}, {"\x1b[0K"}, {{3, "CCCC"}, {4, line('D')}}, {3, 5}},
        EmulationCase{"EraseLineToCursor", A, true, {3, 5}, {"\x1b[1K"}, {{3, "     " + line('C', 75)}}, {3, 5}},
        EmulationCase{"EraseLineWholeGoesToColumn1", A, true, {3, 5}, {"\x1b[2K"}, {{2, line('B')}, {3, ""}}, {3, 1}},
        EmulationCase{"GraphicsSetAndBack", A, false, {1, 1}, {"\x1b(0lqk\x1b(Bl"}, {{1, "\xda\xc4\xbfl"}}, {1, 5}},
        EmulationCase{"GraphicsCharactersOf95To127", A, false, {1, 1}, {"\x1b)0^_`~\x7f"}, {{1, "^ \x04\xfa"}}, {1, 6}},
        EmulationCase{"OtherDesignationsDoNothingOrShow", A, false, {1, 1}, {"\x1b)1a\x1b(2b\x1b(Xc"}, {{1, "abXc"}}, {1, 5}},
        EmulationCase{"UpStopsAtRow1", A, false, {1, 5}, {"\x1b[A"}, {}, {1, 5}},
        EmulationCase{"UpByCount", A, false, {10, 5}, {"\x1b[3A"}, {}, {7, 5}},
        EmulationCase{"DownStopsAtRow24", A, false, {20, 1}, {"\x1b[30B"}, {}, {24, 1}},
        EmulationCase{"RightWrapsToTheNextRow", A, false, {1, 79}, {"\x1b[3C"}, {}, {2, 2}},
        EmulationCase{"RightZeroCountsAsOne", A, false, {1, 1}, {"\x1b[0C"}, {}, {1, 2}},
        EmulationCase{"LeftWrapsToTheRowAbove", A, false, {2, 1}, {"\x1b[2D"}, {}, {1, 79}},
        EmulationCase{"UnknownFinalShowsTheParameters", A, false, {1, 1}, {"\x1b[1;2x"}, {{1, "1;2x"}}, {1, 5}},
        EmulationCase{"UnknownEscapeShowsTheCharacter", A, false, {1, 1}, {"\x1bq"}, {{1, "q"}}, {1, 2}},
        EmulationCase{"EscapesThatDoNothing", A, false, {1, 1}, {"\x1b" "7\x1b" "8\x1b=\x1b>\x1b" "cA\x1b[4h"}, {{1, "A"}}, {1, 2}},
        EmulationCase{"IndexScrollsAtTheBottom", A, true, {24, 3}, {"\x1b" "D"}, {{1, line('B')}, {23, line('X', 79)}, {24, ""}, {25, "row 25"}},
                      {24, 3}},
        EmulationCase{"NextLine", A, false, {5, 5}, {"\x1b" "E"}, {}, {6, 1}},
        EmulationCase{"ReverseIndexScrollsAtTheTop", A, true, {1, 3}, {"\x1bM"}, {{1, ""}, {2, line('A')}, {24, line('W')}, {25, "row 25"}},
                      {1, 3}},
        EmulationCase{"ResetModeTwoSelectsVt52", A, false, {1, 1}, {"\x1b[?2l", "\x1bY%("}, {}, {6, 9}},
        EmulationCase{"LineFeedOnRow24ScrollsTheTextAreaOnly", N, true, {24, 6}, {"\n"}, {{1, line('B')}, {24, ""}, {25, "row 25"}},
                      {24, 6}}),
    [](const ::testing::TestParamInfo<EmulationCase>& param) { return std::string(param.param.name); });

// An address byte is the position plus 31: '%' is 37, so row 6, and '(' is 40, so column 9. The
// position report uses the same code, row 5 and column 12 giving "$+". In "Y8 " the 8 is 56, row
// 25, which is outside; Y and the row byte are shown and the column byte is lost, leaving the
// cursor at column 3. Unlike CSI 2 J in the table above, ESC j also homes the cursor. Case names
// need be unique only within a suite, so Identify may appear in both.
INSTANTIATE_TEST_SUITE_P(
    Vt52, Emulation,
    ::testing::Values(
        EmulationCase{"AddressWithTwoSpacesHomes", V, false, {5, 5}, {"\x1bY  "}, {}, {1, 1}},
        EmulationCase{"AddressRowAndColumn", V, false, {1, 1}, {"\x1bY%("}, {}, {6, 9}},
        EmulationCase{"AddressOutsideShowsYAndTheRowByte", V, false, {1, 1}, {"\x1bY8 "}, {{1, "Y8"}}, {1, 3}},
        EmulationCase{"AddressPastTheWidthShowsText", V, false, {1, 1}, {"\x1bY", "!", "p"}, {{1, "Y!"}}, {1, 3}},
        EmulationCase{"PositionReportAtHome", V, false, {1, 1}, {"\x1br"}, {}, {1, 1}, "  "},
        EmulationCase{"PositionReport", V, false, {5, 12}, {"\x1br"}, {}, {5, 12}, "$+"},
        EmulationCase{"Identify", V, false, {1, 1}, {"\x1bZ"}, {}, {1, 1}, "\x1b/Z"},
        EmulationCase{"UpStopsAtRow1", V, false, {1, 3}, {"\x1b" "A"}, {}, {1, 3}},
        EmulationCase{"DownStopsAtRow24", V, false, {24, 3}, {"\x1b" "B"}, {}, {24, 3}},
        EmulationCase{"RightWrapsAtTheLastColumn", V, false, {1, 80}, {"\x1b" "C"}, {}, {2, 1}},
        EmulationCase{"LeftWrapsToTheRowAbove", V, false, {2, 1}, {"\x1b" "D"}, {}, {1, 80}},
        EmulationCase{"LeftStopsAtHome", V, false, {1, 1}, {"\x1b" "D"}, {}, {1, 1}},
        EmulationCase{"GraphicsOnAndOff", V, false, {1, 1}, {"\x1b" "Fq", "\x1bGq"}, {{1, "\xc4q"}}, {1, 3}},
        EmulationCase{"Home", V, true, {3, 5}, {"\x1bH"}, {{3, line('C')}}, {1, 1}},
        EmulationCase{"EraseToEndOfScreen", V, true, {3, 5}, {"\x1bJ"}, {{2, line('B')}, {3, "CCCC"}, {4, ""}, {25, "row 25"}}, {3, 5}},
        EmulationCase{"EraseToEndOfLine", V, true, {3, 5}, {"\x1bK"}, {{3, "CCCC"}, {4, line('D')}}, {3, 5}},
        EmulationCase{"EraseToEndOfLineX", V, true, {3, 5}, {"\x1bx"}, {{3, "CCCC"}}, {3, 5}},
        EmulationCase{"EraseWholeLine", V, true, {3, 5}, {"\x1bt"}, {{3, ""}, {4, line('D')}}, {3, 1}},
        EmulationCase{"ClearScreen", V, true, {3, 5}, {"\x1bj"}, {{1, ""}, {24, ""}, {25, "row 25"}}, {1, 1}},
        EmulationCase{"ReverseLineFeedScrollsAtTheTop", V, true, {1, 1}, {"\x1bI"}, {{1, ""}, {2, line('A')}}, {1, 1}},
        EmulationCase{"UnknownIsShown", V, false, {1, 1}, {"\x1bQ"}, {{1, "Q"}}, {1, 2}},
        EmulationCase{"EscapesThatDoNothing", V, false, {1, 1}, {"\x1bW\x1b\\\x1b=\x1b>A"}, {{1, "A"}}, {1, 2}},
        EmulationCase{"LessThanSelectsAnsi", V, false, {1, 1}, {"\x1b<", "\x1b[3;4H"}, {}, {3, 4}},
        EmulationCase{"TypeNoneSeesNoEscape", N, false, {1, 1}, {"\x1bH"}, {{1, "\x1bH"}}, {1, 3}}),
    [](const ::testing::TestParamInfo<EmulationCase>& param) { return std::string(param.param.name); });

// For tests that look at the session between sequences; what one push changes is still there for
// the next.
class EmulationState : public SessionFixture {
 protected:
  void push(ByteView bytes) {
    remote().deliverNow(bytes);
    processIncoming(session());
  }
  // Looks at row 1 only, so the characters under test have to be written there.
  Colour written(int column) { return screen().cell(1, column).colour; }
};

TEST_F(EmulationState, CursorKeyPrefixFollowsTheTerminalType) {
  state().terminalType = TerminalType::Ansi;
  // The type is assigned directly above, so the matching prefix is set by hand. The sequences
  // below must change both together.
  state().cursorKeyPrefix = "\x1b[";
  push("\x1b[?2l");
  EXPECT_EQ(state().terminalType, TerminalType::Vt52);
  EXPECT_EQ(state().cursorKeyPrefix, "\x1b");
  push("\x1b<");
  EXPECT_EQ(state().terminalType, TerminalType::Ansi);
  EXPECT_EQ(state().cursorKeyPrefix, "\x1b[");
  push("\x1b[1;3l");
  EXPECT_EQ(state().terminalType, TerminalType::Ansi) << "no parameter 2";
}

TEST_F(EmulationState, CycleGoesNoneAnsiVt52None) {
  state().terminalType = TerminalType::None;
  // The fourth step leaves None again, which proves that the cycle closes.
  const std::pair<TerminalType, Bytes> expected[] = {
      {TerminalType::Ansi, "\x1b["}, {TerminalType::Vt52, "\x1b"}, {TerminalType::None, ""}, {TerminalType::Ansi, "\x1b["}};
  for (const auto& [type, prefix] : expected) {
    cycleTerminalType(state());
    EXPECT_EQ(state().terminalType, type);
    EXPECT_EQ(state().cursorKeyPrefix, prefix);
  }
}

TEST_F(EmulationState, TypeChangedWhileASequenceIsOpenEndsItByTheVt52Table) {
  state().terminalType = TerminalType::Ansi;
  // Leaves the cursor at column 3 with a sequence open, its escape read and nothing after it.
  push("ab\x1b");
  cycleTerminalType(state());  // Vt52
  cycleTerminalType(state());  // None
  // H completes the open sequence as the VT52 home, although the type is now None, and c then
  // overwrites the a. Had H been taken as text, the row would read "abHc".
  push("Hc");
  EXPECT_EQ(cursor(), std::make_pair(1, 2));
  EXPECT_EQ(row(1), "cb");
}

TEST_F(EmulationState, GraphicRenditionSetsColoursAndCursorShapes) {
  state().terminalType = TerminalType::Ansi;
  state().foreground = 7;
  state().background = 1;
  state().highlight = 14;
  normalColours(session());
  // Reverse puts blue (1) on grey (7). With bright as well, the blue becomes 1 + 8 = 9, while the
  // background is the plain grey and not the highlight 14. CSI m without parameters resets like
  // CSI 0 m, so e is back in the settings' colours.
  push("\x1b[1ma\x1b[0mb\x1b[7mc\x1b[0;1;7md\x1b[me\x1b[4m");
  EXPECT_EQ(written(1), (Colour{14, 1}));
  EXPECT_EQ(written(2), (Colour{7, 1}));
  EXPECT_EQ(written(3), (Colour{1, 7}));
  EXPECT_EQ(written(4), (Colour{9, 7})) << "bright stays on in reverse";
  EXPECT_EQ(written(5), (Colour{7, 1}));
  EXPECT_EQ(screen().cursorShapeFirst(), 1);
  EXPECT_EQ(screen().cursorShapeLast(), 7);
  push("\x1b[0m");
  EXPECT_EQ(screen().cursorShapeFirst(), 7);
  EXPECT_EQ(screen().cursorShapeLast(), 7);
}

TEST_F(EmulationState, PrintoutSequences) {
  session().defaults.printPort = "LPT1:";
  session().defaults.printInit = "INIT";
  platform.printers().setPrinterWidth("LPT1:", 255);
  state().terminalType = TerminalType::Ansi;
  push("\x1b[5i");
  EXPECT_TRUE(state().printoutActive);
  // The echoed CSI 5 i is not in the log yet, though it is there by the check further down; so far
  // only the initialisation string has gone out.
  EXPECT_EQ(platform.printerLog().output("LPT1:"), "INIT");
  // Kept apart from the CSI 4 i below, because echo works on whole chunks: the one that switches
  // printout on is printed, the one that switches it off is not. The line feed does not reach the
  // printer either.
  push("text\r\n");
  push("\x1b[4i");
  EXPECT_FALSE(state().printoutActive);
  EXPECT_EQ(session().printerSlot, nullptr);
  EXPECT_EQ(row(1), "===Printout ON ===");
  EXPECT_EQ(row(2), "text");
  EXPECT_EQ(row(3), "===Printout OFF===");
  // The chunk goes to the printer as received, sequences and all.
  EXPECT_EQ(platform.printerLog().output("LPT1:"), "INIT\x1b[5itext\r");

  state().terminalType = TerminalType::Vt52;
  push("\x1b^");
  EXPECT_TRUE(state().printoutActive);
  push("\x1b_");
  EXPECT_FALSE(state().printoutActive);
  // ESC X ends printout just as ESC _ does, here within the chunk that began it.
  push("\x1b^\x1bX");
  EXPECT_FALSE(state().printoutActive);
}

TEST_F(EmulationState, PrintScreenSequences) {
  platform.printers().setPrinterWidth("LPT1:", 255);
  state().terminalType = TerminalType::Ansi;
  push("top\x1b[0i");
  state().terminalType = TerminalType::Vt52;
  push("\x1b]");
  // All 25 rows are printed at full width, blanks included, each followed by CR LF: 25 times 82 is
  // 2050 bytes. Both requests must give the same page, so neither sequence may leave a mark on the
  // screen.
  const Bytes page = "top" + line(' ', 77) + "\r\n" + [] {
    Bytes rest;
    for (int r = 2; r <= 25; ++r) rest += line(' ') + "\r\n";
    return rest;
  }();
  EXPECT_EQ(platform.printerLog().output("LPT1:"), page + page);
}

TEST_F(EmulationState, Vt52ColumnModes) {
  state().terminalType = TerminalType::Vt52;
  state().foreground = 3;
  state().background = 4;
  push("abc\x1bm");
  EXPECT_EQ(screen().width(), 40);
  EXPECT_FALSE(state().wideScreen);
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(25), "") << "row 25 is not restored at 40 columns";
  // Nothing was written to this cell, so its colour comes from the clearing done by the column
  // switch.
  EXPECT_EQ(screen().cell(5, 5).colour, (Colour{3, 4}));
  push("\x1bl");
  EXPECT_EQ(screen().width(), 80);
  EXPECT_TRUE(state().wideScreen);
  EXPECT_EQ(row(25).substr(0, 13), " ^PrtSc=prnt ");
}

TEST_F(EmulationState, CursorAddressingFollowsTheWidth) {
  state().terminalType = TerminalType::Ansi;
  // Mode flag and screen are set by hand and have to agree, as no column sequence is sent here.
  state().wideScreen = false;
  screen().setTextMode(40);
  push("\x1b[2;41H");
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
  // Column 40 is the last one allowed at this width, and erasing from there must not move the
  // cursor on.
  push("\x1b[2;40H\x1b[K");
  EXPECT_EQ(cursor(), std::make_pair(2, 40));
}

TEST_F(EmulationState, LongParameterTextAndManyParametersAreBounded) {
  state().terminalType = TerminalType::Ansi;
  // 400 semicolons make 401 parameters, and 600 digits a number no int can hold. Both sequences
  // must still end at their final letter. The move starts at (1,1), and 255 is 3 times 80 plus 15,
  // hence row 4, column 16.
  push("\x1b[" + line(';', 400) + "m" + "\x1b[" + line('9', 600) + "C");
  EXPECT_FALSE(engineOf(session()).inEscape());
  EXPECT_TRUE(engineOf(session()).parser().atStart());
  // A count above 255 moves 255 cells: three rows and a quarter.
  EXPECT_EQ(cursor(), std::make_pair(4, 16));
}

}  // namespace
}  // namespace corvane
