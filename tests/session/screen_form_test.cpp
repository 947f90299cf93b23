/*
 * Exercises the form routines by queueing the whole key script before the routine runs, then
 * checking what came back, what stands on the screen, where the cursor rests and how often the
 * bell rang. Most tests build on one fixture, which sets known colours and a visible substitute
 * for the carriage return; the number parser needs no session and runs without it. Two case tables
 * drive the field editor and the yes/no question. Because keys are taken from a queue, a script
 * has to hold enough keys to end each read, and what one read leaves over goes to the next.
 */
#include "session/screen_form.h"

#include <gtest/gtest.h>

#include "session/screen_text.h"
#include "session/session_fixture.h"

namespace corvane {
namespace {

using namespace pckeys;
using KeyList = std::vector<Key>;

// Adds no Enter of its own, so a script that is to end a field needs kThenEnter or a literal
// kEnter after it.
std::vector<Key> typed(const std::string& text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(plain(c));
  return keys;
}
// Joins scripts in the order they are to be pressed; the left side is taken by value and extended,
// so the shared kThenEnter stays as it is.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& more) {
  a.insert(a.end(), more.begin(), more.end());
  return a;
}
const std::vector<Key> kThenEnter{kEnter};

class ScreenForm : public SessionFixture {
 protected:
  // The base opens the line first; the first call of state() then creates the session. The colours
  // have to be in the state before normalColours(), which puts them on the screen.
  void SetUp() override {
    SessionFixture::SetUp();
    state().crSubstitute = "}";
    state().foreground = 7;
    state().background = 1;
    state().highlight = 14;
    normalColours(session());
  }
  void press(const std::vector<Key>& script) {
    for (const Key& k : script) keys().pressNow(k);
  }
};

// The five parts of a Field in the cases are row, column, length limit, prompt and initial text.
// {22, 1, 24, "Name: ", ""} prompts at row 22, column 1, and takes up to 24 bytes after the
// prompt.
struct FieldCase {
  const char* name;
  Field field;
  std::vector<Key> keys;
  Bytes text;
  FieldEnd end;
  std::size_t beeps;
  std::string shown;  // the field's row afterwards, trailing blanks removed
};

// Lets a failing case be reported by its name, where the default would dump its raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class EditField : public ScreenForm, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(EditField, ReadsAtItsPlaceAndTellsHowTheLineEnded) {
  const FieldCase& c = GetParam();
  // The cursor starts hidden and away from the field, so the later checks prove that editField()
  // itself places it and turns it on.
  screen().moveCursor(3, 3, false);
  press(c.keys);
  const FieldAnswer answer = editField(session(), c.field);
  EXPECT_EQ(answer.text, c.text);
  EXPECT_EQ(answer.end, c.end);
  EXPECT_EQ(beeps(), c.beeps);
  EXPECT_EQ(row(c.field.row), c.shown);
  // With "12" typed into the field at column 14 the cursor must end at 14 + 2 = 16. An initial
  // text counts as part of the answer, since it is in answer.text too.
  EXPECT_EQ(cursor(), std::make_pair(c.field.row, c.field.answerColumn() + static_cast<int>(answer.text.size())))
      << "one cell a byte, and Enter prints nothing";
  EXPECT_TRUE(screen().cursorVisible());
}

// Thirteen blanks, which put the expected text at column 14.
const std::string k13(13, ' ');

// The limit counts the initial text: with "AB" and limit 3, C fits and D beeps, leaving "ABC". A
// refused byte is dropped but editing goes on: limit 2 with "abc" beeps at c, Backspace removes b,
// and d gives "ad". Backspace beeps once nothing is left to remove. One space or one Escape before
// Enter has an end code of its own, while Escape followed by x is plain text. The substitute typed
// by the user is stored as a carriage return, and a stored return is shown as the substitute.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditField,
    ::testing::Values(
        FieldCase{"EnterAloneAfterAPrompt", {22, 1, 24, "Name: ", ""}, kThenEnter, "", FieldEnd::Enter, 0, "Name:"},
        FieldCase{"TypedAtItsColumn", {21, 14, 3, "", ""}, typed("12") + kThenEnter, "12", FieldEnd::Text, 0,
                  k13 + "12"},
        FieldCase{"LimitBeepsButBackspaceAndEnterWork", {22, 1, 2, "Q? ", ""},
                  typed("abc") + KeyList{kBackspace, plain('d'), kEnter}, "ad", FieldEnd::Text, 1, "Q? ad"},
        FieldCase{"BackspaceOnNothingBeeps", {5, 20, 4, "", ""}, KeyList{kBackspace, kEnter}, "", FieldEnd::Enter,
                  1, ""},
        FieldCase{"SingleSpaceEmptiesTheValue", {5, 20, 4, "", ""}, KeyList{plain(' '), kEnter}, " ", FieldEnd::Space, 0,
                  ""},
        FieldCase{"EscapeThenEnter", {5, 20, 4, "", ""}, KeyList{kEsc, kEnter}, "\x1b", FieldEnd::Escape, 0,
                  std::string(19, ' ') + "\x1b"},
        FieldCase{"EscapeWithMoreIsText", {5, 20, 4, "", ""}, KeyList{kEsc, plain('x'), kEnter}, "\x1bx",
                  FieldEnd::Text, 0, std::string(19, ' ') + "\x1bx"},
        FieldCase{"SubstituteShownAndStoredAsReturn", {17, 1, 126, "\x10", ""}, typed("ATZ}") + kThenEnter, "ATZ\r",
                  FieldEnd::Text, 0, "\x10" "ATZ}"},
        FieldCase{"ExtendedKeysBeep", {21, 14, 3, "", ""}, KeyList{fn(1), plain('7'), kLeft, kEnter}, "7",
                  FieldEnd::Text, 2, k13 + "7"},
        FieldCase{"InitialTextIsShownAndCountsToTheLimit", {21, 20, 3, "", "AB"}, typed("CD") + kThenEnter, "ABC",
                  FieldEnd::Text, 1, std::string(19, ' ') + "ABC"},
        FieldCase{"EnterKeepsTheInitialText", {21, 20, 3, "", "AB"}, kThenEnter, "AB", FieldEnd::Text, 0,
                  std::string(19, ' ') + "AB"},
        FieldCase{"BackspaceRemovesTheInitialText", {21, 1, 3, "#: ", "AB"},
                  KeyList{kBackspace, kBackspace, kBackspace, plain('x'), kEnter}, "x", FieldEnd::Text, 1, "#: x"},
        FieldCase{"LimitZeroMeans255WithAnInitialText", {1, 1, 0, "", "AB"}, typed("x") + kThenEnter, "ABx",
                  FieldEnd::Text, 0, "ABx"},
        FieldCase{"InitialReturnShowsAsTheSubstitute", {1, 1, 10, "", "A\rB"}, kThenEnter, "A\rB", FieldEnd::Text, 0,
                  "A}B"}),
    [](const ::testing::TestParamInfo<FieldCase>& param) { return std::string(param.param.name); });

// The prompt "> " takes columns 5 and 6, so the a is at 7 and byte 2 at 8, drawn as the letter 64
// places above it, B. The answer still holds the raw byte, and the highlight must not stay on for
// later output.
TEST_F(ScreenForm, ControlBytesOfTheInitialTextAreHighlightedLetters) {
  press(kThenEnter);
  EXPECT_EQ(editField(session(), {2, 5, 10, "> ", "a\x02"}).text, "a\x02");
  EXPECT_EQ(row(2), "    > aB");
  EXPECT_EQ(screen().cell(2, 7).colour, (Colour{7, 1}));
  EXPECT_EQ(screen().cell(2, 8).colour, (Colour{14, 1}));
  EXPECT_EQ(screen().colours(), (Colour{7, 1}));
}

// An empty line keeps the old value, so a lone space is the way to empty one. Escape yields its
// own byte, not the old value: revised() does not tell leaving from a new value, and end has to be
// looked at for that.
TEST_F(ScreenForm, RevisedValueByHowTheLineEnded) {
  struct Case {
    FieldEnd end;
    Bytes text, expected;
  };
  const Case cases[] = {
      {FieldEnd::Enter, "", "old"},
      {FieldEnd::Space, " ", ""},
      {FieldEnd::Escape, "\x1b", "\x1b"},
      {FieldEnd::Text, "ATZ\r", "ATZ\r"},
  };
  for (const Case& c : cases) EXPECT_EQ((FieldAnswer{c.text, c.end}.revised("old")), c.expected) << c.text;
}

TEST_F(ScreenForm, RefusedAnswerIsBlankedAndTheFieldReadAgain) {
  screen().moveCursor(21, 1);
  print(session(), "Dial entry #:             | or...");
  const Field field{21, 14, 3, "", ""};
  // Both answers are queued at once. The first read stops at its Enter and leaves "7" for the
  // second.
  press(typed("+99") + kThenEnter + typed("7") + kThenEnter);

  const FieldAnswer refused = editField(session(), field);
  // Drops the plus sign, leaving 99, which is above 60.
  EXPECT_FALSE(numberInRange(refused.text.substr(1), 1, 60));
  // Clears the three typed cells from column 14 and puts the cursor back there, with one beep. The
  // label before the field and the text after it must survive, as the field is read again without
  // being redrawn.
  refuseAnswer(session(), field, refused.text);
  EXPECT_EQ(beeps(), 1u);
  EXPECT_EQ(row(21), "Dial entry #:             | or...");
  EXPECT_EQ(cursor(), std::make_pair(21, 14));

  EXPECT_EQ(editField(session(), field).text, "7");
  EXPECT_EQ(row(21), "Dial entry #:7            | or...");
}

TEST_F(ScreenForm, BlankCellsStopAtTheRowsEnd) {
  for (int r = 22; r <= 24; ++r) {
    screen().moveCursor(r, 1);
    // Row 24 gets 79 characters, so that the preparation itself does not write its last cell and
    // risk moving the rows up.
    print(session(), std::string(r == 24 ? 79 : 80, 'x'));
  }
  // From column 70 there are 11 cells left in the row, so 11 of the 20 asked for are blanked. The
  // cursor returns to the first of them, and the blanks take the current colours.
  blankCells(session(), 23, 70, 20);
  EXPECT_EQ(row(23), std::string(69, 'x'));
  EXPECT_EQ(row(22), std::string(80, 'x')) << "nothing scrolled";
  EXPECT_EQ(row(24), std::string(79, 'x')) << "nothing wrapped";
  EXPECT_EQ(cursor(), std::make_pair(23, 70));
  EXPECT_EQ(screen().cell(23, 80).colour, (Colour{7, 1}));
}

// The text shown covers 16 cells: the 15 of the question and the one that holds the answer.
struct YesNoCase {
  const char* name;
  AnswerBy by;
  std::vector<Key> keys;
  YesNo answer;
  std::size_t beeps;
  std::string shown;
};

void PrintTo(const YesNoCase& c, std::ostream* os) { *os << c.name; }

class AskYesNo : public ScreenForm, public ::testing::WithParamInterface<YesNoCase> {};

TEST_P(AskYesNo, AsksAtItsPlace) {
  const YesNoCase& c = GetParam();
  press(c.keys);
  EXPECT_EQ(askYesNo(session(), 22, 1, "Echo on (y/n)? ", c.by), c.answer);
  EXPECT_EQ(beeps(), c.beeps);
  EXPECT_EQ(rowText(screen(), 22).substr(0, 16), c.shown);
  // An answer moves the cursor from column 16 to 17; Enter alone leaves it at 16.
  const int answered = c.answer == YesNo::Nothing ? 0 : 1;
  EXPECT_EQ(cursor(), std::make_pair(22, 16 + answered)) << "nothing written after the answer";
}

const Bytes kQ = "Echo on (y/n)? ";

// By key, the first key decides without Enter, and an extended key counts as byte 0, hence Other.
// By line, the answer has room for one byte: in "no" the o beeps and the n stands, and Backspace
// allows a correction before Enter.
INSTANTIATE_TEST_SUITE_P(
    Cases, AskYesNo,
    ::testing::Values(YesNoCase{"KeyLowerY", AnswerBy::Key, {plain('y')}, YesNo::Yes, 0, kQ + "y"},
                      YesNoCase{"KeyN", AnswerBy::Key, {plain('N')}, YesNo::No, 0, kQ + "N"},
                      YesNoCase{"KeyOther", AnswerBy::Key, {plain('x')}, YesNo::Other, 0, kQ + "x"},
                      YesNoCase{"KeyExtendedIsByteZero", AnswerBy::Key, {fn(1)}, YesNo::Other, 0, kQ + '\0'},
                      YesNoCase{"LineY", AnswerBy::Line, {plain('y'), kEnter}, YesNo::Yes, 0, kQ + "y"},
                      YesNoCase{"LineEnterAlone", AnswerBy::Line, {kEnter}, YesNo::Nothing, 0, kQ + " "},
                      YesNoCase{"LineOneByteOnly", AnswerBy::Line, {plain('n'), plain('o'), kEnter}, YesNo::No, 1,
                                kQ + "n"},
                      YesNoCase{"LineCorrected", AnswerBy::Line, {plain('q'), kBackspace, plain('Y'), kEnter},
                                YesNo::Yes, 0, kQ + "Y"},
                      YesNoCase{"LineOther", AnswerBy::Line, {plain('0'), kEnter}, YesNo::Other, 0, kQ + "0"}),
    [](const ::testing::TestParamInfo<YesNoCase>& param) { return std::string(param.param.name); });

// q, F1 and 7 are not among the choices, which makes three beeps. The x is matched without regard
// to case and returned as the capital from the list. Nothing is echoed, so a caller that wants the
// choice on the screen has to print it.
TEST_F(ScreenForm, ChooseKeyBeepsUntilAChoiceAndWritesNothing) {
  screen().moveCursor(16, 46);
  press({plain('q'), fn(1), plain('7'), plain('x')});
  EXPECT_EQ(chooseKey(session(), "XF123456"), 'X');
  EXPECT_EQ(beeps(), 3u);
  EXPECT_EQ(cursor(), std::make_pair(16, 46));
  EXPECT_EQ(row(16), "");

  press({plain('3')});
  EXPECT_EQ(chooseKey(session(), "XF123456"), '3');
}

TEST(NumberInRange, ReadsTheLeadingNumberAndRoundsIt) {
  struct Case {
    const char* text;
    int low, high;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {"7", 1, 60, 7},          {"2.6", 1, 60, 3},        {"2.5", 1, 60, 3},     {"12x", 1, 60, 12},
      {" 5", 1, 60, 5},         {"+7", 1, 60, 7},         {"59.5", 1, 60, 60},   {"1.2.3", 1, 60, 1},
      {"0", 1, 60, {}},         {"61", 1, 60, {}},        {"60.4", 1, 60, {}},   {"0.6", 1, 60, {}},
      {"word", 1, 60, {}},      {"", 1, 60, {}},          {"+", 1, 60, {}},      {"-", 1, 60, {}},
      {"3", 16, 30, {}},        {"16", 16, 30, 16},       {"30", 16, 30, 30},    {"1E1", 1, 60, 10},
      {"-2.5", -5, 5, -3},
  };
  for (const Case& c : cases) EXPECT_EQ(numberInRange(c.text, c.low, c.high), c.expected) << '"' << c.text << '"';
}

}  // namespace
}  // namespace corvane
