// ANSI colour as a BBS uses it: SGR colours in the PC palette, bright, blink and
// reverse on and off, cursor save and restore, and the identification asked by CSI c.
#include <gtest/gtest.h>

#include "program/incoming.h"
#include "session/screen_text.h"
#include "session/session_fixture.h"

namespace corvane {
namespace {

struct RenditionCase {
  const char* name;
  Bytes sequence;  // sent before the letter "x"
  Colour shown;
};

void PrintTo(const RenditionCase& c, std::ostream* os) { *os << c.name; }

class AnsiColour : public SessionFixture {
 protected:
  AnsiColour() {
    state().terminalType = TerminalType::Ansi;
    state().foreground = 7;
    state().background = 1;
    state().highlight = 14;
    normalColours(session());
  }
  void push(ByteView bytes) {
    remote().deliverNow(bytes);
    processIncoming(session());
  }
  Colour written(int column) { return screen().cell(1, column).colour; }
};

class Rendition : public AnsiColour, public ::testing::WithParamInterface<RenditionCase> {};

TEST_P(Rendition, ShowsTheColour) {
  push(GetParam().sequence + "x");
  EXPECT_EQ(written(1), GetParam().shown);
}

// Settings: grey (7) on blue (1), highlight yellow (14).
INSTANTIATE_TEST_SUITE_P(
    Sgr, Rendition,
    ::testing::Values(
        // ANSI order black red green yellow blue magenta cyan white; the PC's is
        // black blue green cyan red magenta brown grey.
        RenditionCase{"RedOnBlack", "\x1b[31;40m", {4, 0}}, RenditionCase{"YellowIsBrown", "\x1b[33m", {6, 1}},
        RenditionCase{"BlueOnCyan", "\x1b[34;46m", {1, 3}}, RenditionCase{"WhiteOnMagenta", "\x1b[37;45m", {7, 5}},
        RenditionCase{"BrightThenColour", "\x1b[1;31m", {12, 1}}, RenditionCase{"ColourThenBright", "\x1b[32m\x1b[1m", {10, 1}},
        RenditionCase{"BrightYellowIsYellow", "\x1b[1;33m", {14, 1}},
        RenditionCase{"BrightOffKeepsTheColour", "\x1b[1;36;22m", {3, 1}},
        RenditionCase{"BrightAloneIsTheHighlightSetting", "\x1b[1m", {14, 1}},
        RenditionCase{"DefaultForegroundIsTheSetting", "\x1b[31;42;39m", {7, 2}},
        RenditionCase{"DefaultBackgroundIsTheSetting", "\x1b[31;42;49m", {4, 1}},
        RenditionCase{"ResetIsTheSettings", "\x1b[1;5;7;31;42;0m", {7, 1}},
        RenditionCase{"BlinkOnColour", "\x1b[5;35m", {16 + 5, 1}}, RenditionCase{"BlinkOff", "\x1b[5;35;25m", {5, 1}},
        RenditionCase{"ReverseSwapsTheColours", "\x1b[31;42;7m", {2, 4}},
        RenditionCase{"ReverseOfTheSettings", "\x1b[7m", {1, 7}},
        RenditionCase{"ReverseOff", "\x1b[31;7;27m", {4, 1}},
        // The PC background has no bright half: a bright colour reversed is its dark one.
        RenditionCase{"BrightReversed", "\x1b[1;33;44;7m", {9, 6}},
        RenditionCase{"UnknownValuesDoNothing", "\x1b[31;38;48;90m", {4, 1}}),
    [](const ::testing::TestParamInfo<RenditionCase>& param) { return std::string(param.param.name); });

TEST_F(AnsiColour, ColoursLastUntilChangedAndEraseInThem) {
  push("\x1b[33;41ma\x1b[1mb");
  EXPECT_EQ(written(1), (Colour{6, 4}));
  EXPECT_EQ(written(2), (Colour{14, 4}));
  push("\x1b[2J");
  EXPECT_EQ(screen().cell(24, 80).colour, (Colour{14, 4})) << "the screen erased in the colours";
  push("\x1b[H\x1b[22mc");
  EXPECT_EQ(written(1), (Colour{6, 4})) << "the colour is kept under bright";
}

TEST_F(AnsiColour, ColumnSwitchForgetsTheColours) {
  push("\x1b[31;42m");
  screen().setTextMode(80);
  state().terminalType = TerminalType::Vt52;
  push("\x1bl");  // 80 columns: the settings' colours
  state().terminalType = TerminalType::Ansi;
  push("\x1b[1mx");
  EXPECT_EQ(written(1), (Colour{14, 1}));
}

// Alt-A, and the screens that go back to 80 columns, switch through the emulation too.
TEST_F(AnsiColour, TheProgramsColumnSwitchForgetsTheColoursToo) {
  push("\x1b[31;42m");
  session().emulation->setColumns(40);
  session().emulation->setColumns(80);
  push("\x1b[1mx");
  EXPECT_EQ(written(1), (Colour{14, 1}));
}

TEST_F(AnsiColour, CursorSaveAndRestore) {
  push("\x1b[u");
  EXPECT_EQ(cursor(), std::make_pair(1, 1)) << "nothing saved: nothing moves";
  push("\x1b[5;10H\x1b[s\x1b[20;70Hab\x1b[u");
  EXPECT_EQ(cursor(), std::make_pair(5, 10));
  push("\x1b[H\x1b[u");
  EXPECT_EQ(cursor(), std::make_pair(5, 10)) << "restored as often as asked";
  EXPECT_EQ(remote().sentText(), "");
}

// The cursor CSI s saves is the remote side's; the one a command saves (savedRow,
// savedColumn) is the program's, and neither moves the other.
TEST_F(AnsiColour, TheRemoteSidesSavedCursorIsNotTheProgramsOwn) {
  push("\x1b[5;10H\x1b[s");
  screen().moveCursor(20, 30);
  saveCursor(session());
  push("\x1b[u");
  EXPECT_EQ(cursor(), std::make_pair(5, 10));
  EXPECT_EQ(std::make_pair(state().savedRow, state().savedColumn), std::make_pair(20, 30));
  push("\x1b[12;40H\x1b[s\x1b[H");
  restoreCursor(session());
  EXPECT_EQ(cursor(), std::make_pair(20, 30));
}

TEST_F(AnsiColour, DeviceAttributesAreAnsweredAsIdentify) {
  push("\x1b[c");
  EXPECT_EQ(remote().sentText(), "\x1b[?1;11c");
  push("\x1b[0c");
  EXPECT_EQ(remote().sentText(), "\x1b[?1;11c\x1b[?1;11c");
  push("\x1b" "Z");
  EXPECT_EQ(remote().sentText(), "\x1b[?1;11c\x1b[?1;11c\x1b[?1;11c");
  push("\x1b[1c\x1b[?1;2c");
  EXPECT_EQ(remote().sentText(), "\x1b[?1;11c\x1b[?1;11c\x1b[?1;11c") << "other parameters and the answer itself get none";
  EXPECT_EQ(row(1), "") << "nothing shown";
}

}  // namespace
}  // namespace corvane
