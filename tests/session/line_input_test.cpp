/*
 * Tests reading a typed line from the keyboard, with its echo, its beeps and its editing by
 * backspace. Keys are queued before the read starts, and the read then takes them until a return.
 * Each case compares the text returned, the number of beeps and what row 1 shows, since stored and
 * shown text can differ. Erasing to the left and changing to upper case are tested on their own.
 */
#include "session/line_input.h"

#include <gtest/gtest.h>

#include "session/screen_text.h"
#include "session/session_fixture.h"

namespace corvane {
namespace {

// The cast keeps characters above 127 from becoming negative on the way to a key.
Key b(char c) { return Key::byte(static_cast<std::uint8_t>(c)); }
Key s(int code) { return Key::scan(static_cast<std::uint8_t>(code)); }
std::vector<Key> typed(const std::string& text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(b(c));
  return keys;
}
// Takes the first list by value, so the callers' lists are left as they were.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& more) {
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

struct ReadCase {
  const char* name;
  // For readLine, 0 stands for the longest line, 255 characters.
  int max;
  std::optional<std::string> start;  // the continuing form, with text already shown
  std::vector<Key> keys;
  Bytes result;
  std::size_t beeps;
  std::string shown;  // row 1 afterwards
};

// gtest finds this through the type of its argument, so it must stay in ReadCase's namespace. It
// makes messages show the case's name.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadLine : public SessionFixture, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadLine, ReadsUntilReturn) {
  const ReadCase& c = GetParam();
  state().crSubstitute = "}";
  // Each list of keys ends in a return, because that is what ends the read.
  for (const Key& k : c.keys) keys().pressNow(k);
  Bytes text;
  if (c.start) {
    print(session(), *c.start);
    text = readLineContinuing(session(), c.max, *c.start);
  } else {
    text = readLine(session(), c.max);
  }
  EXPECT_EQ(text, c.result);
  EXPECT_EQ(beeps(), c.beeps);
  EXPECT_EQ(row(1), c.shown);
  // A row filled to column 80 has sent the cursor on to later rows, so its length no longer tells
  // where the cursor is.
  if (c.shown.size() < 80) {
    EXPECT_EQ(cursor(), std::make_pair(1, static_cast<int>(c.shown.size()) + 1)) << "return prints nothing";
  }
}

const Key kBs = Key::byte(8), kCr = Key::byte(13);

// With a maximum of 2, "abcd" beeps for c and d, backspace then removes b, and "a" is left. The
// NUL from s(3) needs Bytes with an explicit length, or the text would end there; it shows as @
// and byte 1 as A, while \x1b and \x7f show unchanged. A maximum of 0 is not widened to 255 in the
// continuing form: x beeps and "AB" stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLine,
    ::testing::Values(
        ReadCase{"FullLineBeepsButTakesBackspaceAndReturn", 2, {}, typed("abcd") + std::vector<Key>{kBs, kCr}, "a", 2, "a"},
        ReadCase{"BackspaceOnEmptyTextBeeps", 5, {}, std::vector<Key>{kBs, b('x'), kCr}, "x", 1, "x"},
        ReadCase{"SubstituteIsShownAndStoredAsReturn", 0, {}, typed("A}B") + std::vector<Key>{kCr}, "A\rB", 0, "A}B"},
        ReadCase{"ControlBytesShowAsLetters", 0, {}, std::vector<Key>{b('\x01'), b('\x1b'), s(3), b('\x7f'), kCr},
                 Bytes("\x01\x1b\0\x7f", 4), 0, "A\x1b@\x7f"},
        ReadCase{"OtherExtendedKeysBeepAndAreIgnored", 0, {}, std::vector<Key>{s(59), b('x'), s(75), kCr}, "x", 2, "x"},
        ReadCase{"ExtendedKeyAtTheLimitBeepsOnce", 1, {}, std::vector<Key>{b('a'), s(59), kCr}, "a", 1, "a"},
        ReadCase{"MaximumZeroMeans255", 0, {}, typed(std::string(256, 'q')) + std::vector<Key>{kCr}, std::string(255, 'q'),
                 1, std::string(80, 'q')},
        ReadCase{"ContinuingFormCanEraseItsStart", 3, std::string("AB"), std::vector<Key>{kBs, kBs, kBs, b('C'), kCr}, "C", 1,
                 "C"},
        ReadCase{"ContinuingFormKeepsMaximumZero", 0, std::string("AB"), std::vector<Key>{b('x'), kCr}, "AB", 1, "AB"}),
    [](const ::testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

class LineInput : public SessionFixture {};

TEST_F(LineInput, ControlBytesAreShownInHighlight) {
  state().foreground = 7;
  state().background = 1;
  state().highlight = 14;
  normalColours(session());
  keys().pressNow(b('\x02'));
  keys().pressNow(b('x'));
  keys().pressNow(kCr);
  EXPECT_EQ(readLine(session(), 0), "\x02x");
  EXPECT_EQ(screen().cell(1, 1).colour, (Colour{14, 1}));
  EXPECT_EQ(screen().cell(1, 2).colour, (Colour{7, 1}));
  // The highlight holds only for the control byte; the screen's own colours are back once the line
  // is read.
  EXPECT_EQ(screen().colours(), (Colour{7, 1}));
}

TEST_F(LineInput, EraseLeftBlanksTheCellLeftOfTheCursorAndStandsOnIt) {
  struct Case {
    int row, column;
    std::pair<int, int> after;
    std::string row1, row2;
  };
  // From column 4 the C in column 3 goes. From the start of row 2 the erasing reaches back to the
  // z in column 80 of row 1. At the top left there is no cell to go back to, so the A under the
  // cursor is blanked and the cursor stays.
  const Case cases[] = {
      {1, 4, {1, 3}, "AB " + std::string(76, 'y') + "z", std::string(80, 'x')},
      {2, 1, {1, 80}, "ABC" + std::string(76, 'y'), std::string(80, 'x')},
      {1, 1, {1, 1}, " BC" + std::string(76, 'y') + "z", std::string(80, 'x')},
  };
  for (const Case& c : cases) {
    screen().clearScreen();
    print(session(), "ABC" + std::string(76, 'y') + "z" + std::string(80, 'x'));
    screen().moveCursor(c.row, c.column);
    eraseLeft(session());
    EXPECT_EQ(cursor(), c.after);
    EXPECT_EQ(row(1), c.row1);
    EXPECT_EQ(row(2), c.row2);
  }
}

TEST(ToUpper, ChangesOnlyTheLettersAToZ) {
  // The { and ` are the direct neighbours of z and a in ASCII, so a range one too wide would
  // change them. Byte \x82 must pass through as it is.
  EXPECT_EQ(toUpper("abc xyz AZ 09 {\x82}`"), "ABC XYZ AZ 09 {\x82}`");
}

}  // namespace
}  // namespace corvane
