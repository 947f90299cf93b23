// The VT220 engine in a session: what it draws for characters and renditions, where it
// keeps to rows 1-24, what its keys send and how many answers a run can draw.
#include "emulation/vt220_terminal.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

#include "platform/scan_codes.h"
#include "session/screen_text.h"
#include "session/session_fixture.h"

namespace corvane {
namespace {

class Vt220 : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    state().terminalType = TerminalType::Vt220;
  }
  void receive(ByteView bytes) { session().emulation->receive(bytes); }
};

// Received UTF-8 as the cells hold it: CP437's code where it has the character, else
// the character itself, and the placeholder where one cell cannot show it.
TEST_F(Vt220, KeepsEachReceivedCharacterInACell) {
  const struct {
    const char* name;
    Bytes received;
    Cell cell;  // at row 1, column 1, in the settings' colours
  } cases[] = {
      {"ASCII", "A", Cell{'A', {}}},
      {"in CP437", "\xc3\xa9", Cell{130, {}}},
      {"box drawing in CP437", "\xe2\x94\x80", Cell{196, {}}},
      {"outside CP437", "\xe2\x82\xac", Cell{'?', {}, u'\u20ac'}},
      {"outside the BMP", "\xf0\x9d\x90\x80", Cell{'?', {}, Vt220Terminal::kPlaceholder}},
      {"two cells wide", "\xe4\xb8\xad", Cell{'?', {}, Vt220Terminal::kPlaceholder}},
      {"DEC line drawing", "\x1b(0q\x1b(B", Cell{196, {}}},
      {"malformed", "\xc3(", Cell{'?', {}, Vt220Terminal::kPlaceholder}},
  };
  for (const auto& c : cases) {
    screen().clearScreen();
    receive("\x1b[H" + c.received);
    EXPECT_EQ(screen().cell(1, 1), c.cell) << c.name;
  }
}

TEST_F(Vt220, BringsEveryColourToTheNearestOfThePcsSixteen) {
  state().foreground = 7;
  state().background = 0;
  state().highlight = 14;
  const struct {
    const char* sgr;
    Colour colour;
  } cases[] = {
      {"0", {7, 0}},           {"31", {4, 0}},          {"34;43", {1, 6}},          {"91", {12, 0}},
      {"1", {14, 0}},          {"1;32", {10, 0}},       {"7", {0, 7}},              {"5", {23, 0}},
      {"38;5;203", {12, 0}},   {"38;5;21", {1, 0}},     {"38;5;240", {8, 0}},       {"38;5;6", {3, 0}},
      {"38;2;0;0;170", {1, 0}}, {"38;2;250;250;90", {14, 0}}, {"48;5;4", {7, 1}},  {"104", {7, 1}},
  };
  for (const auto& c : cases) {
    receive("\x1b[H\x1b[0;" + Bytes(c.sgr) + "mX");
    EXPECT_EQ(screen().cell(1, 1).colour, c.colour) << "SGR " << c.sgr;
  }
}

// A host's sequence with more parameters than libvterm keeps (it overruns its memory
// on them) is taken with its first 16, however it is cut across runs; what follows is
// read as ever.
TEST_F(Vt220, TakesTheFirstSixteenParametersOfALongerSequence) {
  const std::string many = "0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;34;" + std::string(200, '1') + ";31;1:2:3:4:5:6:7:8:9:1";
  const struct {
    const char* name;
    std::vector<std::string> runs;
  } cases[] = {
      {"ESC [", {"\x1b[" + many + "mX"}},
      {"cut across runs", {"\x1b[" + many.substr(0, 40), many.substr(40) + "m", "X"}},
      {"control codes after the escape", {"\x1b" + std::string("\0\0", 2) + "[" + many + "mX"}},
      {"an intermediate after the escape", {"\x1b,[" + many + "mX"}},
      {"control codes inside", {"\x1b[" + many.substr(0, 20) + std::string("\0\x0e\r", 3) + many.substr(20) + "mX"}},
  };
  for (const auto& c : cases) {
    receive("\x1b[H\x1b[0m");
    for (const std::string& run : c.runs) receive(run);
    EXPECT_EQ(screen().cellChar(1, 1), 'X') << c.name;
    EXPECT_EQ(screen().cell(1, 1).colour, (Colour{1, 0})) << c.name << ": the 16th parameter is the last taken";
  }
}

// A repeat (REP) before any character has been written (libvterm loops for ever on
// one) repeats a blank, and what follows is read as ever.
TEST_F(Vt220, ARepeatBeforeAnyCharacterEnds) {
  receive("\x1b[H\x1b[5bok");
  EXPECT_EQ(rowTrimmed(screen(), 1), "     ok");
}

// Row 25 is the program's: scrolling, erasing and moving stop at row 24.
TEST_F(Vt220, LeavesRow25Alone) {
  screen().moveCursor(25, 1);
  print(session(), "status");
  receive("\x1b[H\x1b[2Jtop\x1b[30;1Hbottom\r\n\n\x1b[99B\x1b[L\x1b[?1049hx");
  EXPECT_EQ(rowTrimmed(screen(), 25), "status");
  EXPECT_EQ(rowTrimmed(screen(), 24), "x") << "the alternate screen cleared rows 1-24";
  EXPECT_EQ(rowTrimmed(screen(), 23), "");
}

TEST_F(Vt220, ScrollsWithinTheRegionAndTellsRowsLeavingTheTop) {
  std::vector<std::string> told;
  screen().setScrolledOff([&](std::span<const Screen::Code> row) {
    std::string text;
    for (Screen::Code code : row) text += static_cast<char>(Screen::unpack(code).ch);
    told.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
  });
  receive("\x1b[H\x1b[2Jone\r\ntwo\r\nthree\x1b[2;3r\x1b[3;1H\nfour\x1b[r\x1b[24;1H\nfive");
  EXPECT_EQ(rowTrimmed(screen(), 1), "three") << "two scrolled out of the region, the rest up with the screen";
  EXPECT_EQ(rowTrimmed(screen(), 2), "four");
  EXPECT_EQ(rowTrimmed(screen(), 24), "five");
  EXPECT_EQ(told, std::vector<std::string>{"one"}) << "only rows scrolled off the screen's top";
}

TEST_F(Vt220, InsertsAndDeletesCharactersAndLines) {
  receive("\x1b[H\x1b[2Jabcdef\x1b[1;3H\x1b[2@XY\x1b[1;1H\x1b[P\x1b[2;1Hsecond\x1b[1;1H\x1b[L\x1b[3;1H\x1b[M\x1b[1;1Hzz\x1b[D\x1b[1X");
  EXPECT_EQ(rowTrimmed(screen(), 1), "z");
  EXPECT_EQ(rowTrimmed(screen(), 2), "bXYcdef");
  EXPECT_EQ(rowTrimmed(screen(), 3), "");
}

// However many requests a run holds, each kind is answered once in it.
TEST_F(Vt220, AnswersEachKindOfRequestOnceInARun) {
  const struct {
    const char* name;
    Bytes request, answer;
  } cases[] = {
      {"device attributes", "\x1b[c", "\x1b[?1;2c"},
      {"position report", "\x1b[6n", "\x1b[1;1R"},
      {"status report", "\x1b[5n", "\x1b[0n"},
      {"secondary attributes", "\x1b[>c", "\x1b[>0;100;0c"},
  };
  Bytes all, answers;
  for (const auto& c : cases) {
    remote().clearSent();
    Bytes flood;
    for (int i = 0; i < 1000; ++i) flood += c.request;
    receive("\x1b[H" + flood);
    EXPECT_EQ(remote().sentText(), c.answer) << c.name;
    all += c.request + c.request;
    answers += c.answer;
  }
  remote().clearSent();
  receive("\x1b[H" + all);
  EXPECT_EQ(remote().sentText(), answers);
  remote().clearSent();
  for (int i = 0; i < 3; ++i) receive("\x1b[c");
  EXPECT_EQ(remote().sentText(), "\x1b[?1;2c\x1b[?1;2c\x1b[?1;2c") << "one for each run";
}

TEST_F(Vt220, KeysSendWhatXtermSends) {
  const Key up = Key::scan(scan::Up);
  const struct {
    const char* name;
    Bytes before;  // received first: the modes
    Key key;
    Bytes sent;
  } cases[] = {
      {"Up", "\x1b[?1l", up, "\x1b[A"},
      {"Up, application cursor keys", "\x1b[?1h", up, "\x1bOA"},
      {"Left", "\x1b[?1l", Key::scan(scan::Left), "\x1b[D"},
      {"Home", "", Key::scan(scan::Home), "\x1b[H"},
      {"End", "", Key::scan(scan::End), "\x1b[F"},
      {"Insert", "", Key::scan(scan::Ins), "\x1b[2~"},
      {"Delete", "", Key::scan(scan::Del), "\x1b[3~"},
      {"PgUp", "", Key::scan(scan::PgUp), "\x1b[5~"},
      {"PgDn", "", Key::scan(scan::PgDn), "\x1b[6~"},
      {"Backspace", "", Key::byte(8), "\x7f"},
      {"a PC character", "", Key::byte(130), "\xc3\xa9"},
      {"a box character", "", Key::byte(196), "\xe2\x94\x80"},
  };
  for (const auto& c : cases) {
    receive(c.before);
    EXPECT_EQ(session().emulation->keyText(c.key), c.sent) << c.name;
  }
  EXPECT_EQ(session().emulation->keyText(Key::byte('a')), std::nullopt) << "ASCII goes as it is";
  EXPECT_EQ(session().emulation->keyText(Key::scan(scan::AltT)), std::nullopt) << "Alt-T stays a command";

  const struct {
    Key key;
    Bytes sent;
  } functionKeys[] = {
      {Key::scan(scan::F1), "\x1bOP"},
      {Key::scan(scan::function(5)), "\x1b[15~"},
      {Key::scan(scan::F10), "\x1b[21~"},
      {Key::scan(scan::F12), "\x1b[24~"},
      {Key::scan(scan::shiftFunction(5)), "\x1b[15;2~"},
      {Key::scan(scan::ctrlFunction(1)), "\x1b[1;5P"},
  };
  for (const auto& c : functionKeys)
    EXPECT_EQ(session().emulation->functionKeyText(c.key), c.sent) << "scan " << int(c.key.code);
}

// Whatever arrives, row 25 and the cursor stay in their bounds and a run draws few
// answers: random bytes, sequences among them, in runs of random length.
TEST_F(Vt220, HoldsItsBoundsAgainstRandomInput) {
  screen().moveCursor(25, 1);
  print(session(), "status");
  std::mt19937 random(840120);
  const Bytes pieces[] = {"\x1b[", "\x1b[?", "\x1b]", "\x1bP", ";", "99999", "\x1b(0", "\x1b[6n", "\x1b[c",
                          "\xe2\x82", "\xf0", "\r\n", "\x1b[?1049h", "\x1b[1;24r", "\x1b[4h", "\x1b#8"};
  for (int run = 0; run < 2000; ++run) {
    Bytes bytes;
    const int length = static_cast<int>(random() % 255) + 1;
    while (static_cast<int>(bytes.size()) < length) {
      if (random() % 3 == 0) {
        bytes += pieces[random() % std::size(pieces)];
      } else {
        bytes += static_cast<char>(random() % 256);
      }
    }
    remote().clearSent();
    receive(bytes);
    ASSERT_LE(remote().sentText().size(), 8u * 64) << "run " << run;
    ASSERT_LE(screen().cursorRow(), 24) << "run " << run;
    ASSERT_LE(screen().cursorColumn(), screen().width()) << "run " << run;
  }
  EXPECT_EQ(rowTrimmed(screen(), 25), "status");
}

}  // namespace
}  // namespace corvane
