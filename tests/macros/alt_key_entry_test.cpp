// Alt-=: the temporary Alt-key string typed on row 25, through the terminal loop.
#include "macros/alt_key_entry.h"

#include <gtest/gtest.h>

#include "program/program_fixture.h"
#include "session/status_line.h"
#include "session/error_handler.h"

#include <cerrno>

namespace corvane {
namespace {

using namespace pckeys;

const Key kAltEquals = Key::scan(scan::AltEquals);
const std::string kHelp = " ^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help";

// The finished row has five 0x10 glyphs, " Alt-", the number with its blanks, 0xC6, four blanks
// and 0xB5. With " 3 " that makes 5 + 5 + 3 + 1 + 4 + 1 = 19 cells, so 0xC6 stands in column 14
// and the typed text starts in column 15.
std::string entryRow(const std::string& number) {
  return std::string(5, '\x10') + " Alt-" + number + "\xc6    \xb5";
}

class AltKeyEntry : public ProgramFixture {
 protected:
  void SetUp() override { startQuietly(); }
  // The array runs in keyboard order, so Alt-1 to Alt-9 are at 0 to 8 and Alt-0 is the tenth, at
  // 9.
  Bytes& altKey(int k) { return state().macros.tempAltStrings[static_cast<std::size_t>(k == 0 ? 9 : k - 1)]; }
  std::string cells(int r, int column, int count) { return rowText(screen(), r).substr(column - 1, count); }
  Colour colour(int r, int c) { return screen().cell(r, c).colour; }
  Colour highlight() { return {state().highlight, state().background}; }
  Colour normal() { return {state().foreground, state().background}; }
  std::size_t rings() { return platform.bell().rings(); }
};

TEST_F(AltKeyEntry, WaitsForADigitBeepingAtOtherKeysThenTypesFromColumn15) {
  // The script runs out while the entry waits for its digit, so the prompt is still on the screen
  // to be looked at.
  pressAndRun({kAltEquals});
  EXPECT_EQ(cells(25, 1, 19), "  set Alt-(1-0):  \xb5");
  EXPECT_EQ(rings(), 1u);
  EXPECT_EQ(std::make_pair(screen().cursorRow(), screen().cursorColumn()), std::make_pair(25, 17));

  keys().pressNow(kAltEquals);
  pressAndRun({plain('x'), fn(1), plain('3')});
  EXPECT_EQ(rings(), 4u);  // two prompts, then x and F1
  EXPECT_EQ(cells(25, 1, 19), entryRow(" 3 "));
  EXPECT_EQ(screen().cursorColumn(), 15);

  keys().pressNow(kAltEquals);
  typeAndRun("3ab");
  // The first 14 cells, up to 0xC6, stay as they are. The four blanks and 0xB5 move right as the
  // text grows: 14 + 2 + 4 + 1 = 21 cells.
  EXPECT_EQ(cells(25, 1, 21), entryRow(" 3 ").substr(0, 14) + "ab    \xb5");
  EXPECT_EQ(std::make_pair(screen().cursorRow(), screen().cursorColumn()), std::make_pair(25, 17));
  EXPECT_EQ(remote().sentText(), "");  // nothing typed in the entry goes out
}

TEST_F(AltKeyEntry, KeyTenIsWrittenAsANumber) {
  keys().pressNow(kAltEquals);
  typeAndRun("0");
  // The second digit makes the row one cell wider than for the other keys, 20 instead of 19.
  EXPECT_EQ(cells(25, 1, 20), entryRow(" 10 "));
}

TEST_F(AltKeyEntry, EnterFinishesTheString) {
  const struct {
    std::string name, before, typed, after;
    bool altRow;  // row 25 shows the Alt-key fields afterwards
  } cases[] = {
      {"Enter alone keeps the old string", "old", "", "old", true},
      {"a single space empties it", "old", " ", "", false},
      {"the C/R substitute is stored as 13", "", "ATDT}", "ATDT\r", true},
      {"Escape is an ordinary key", "", "\x1b", "\x1b", true},
      {"a new string replaces the old", "old", "new one", "new one", true},
  };
  for (const auto& c : cases) {
    altKey(0) = c.before;
    // Setting the string in the state draws nothing, so row 25 is drawn here to show the old
    // string before the entry starts.
    drawStatusLine(*session);
    keys().pressNow(kAltEquals);
    typeAndRun("0" + c.typed + "\r");
    EXPECT_EQ(altKey(0), c.after) << c.name;
    EXPECT_FALSE(state().tempAltEntry);
    if (c.altRow) {
      std::string field = c.after.substr(0, 6);
      // Row 25 has one cell for a byte and shows 13 as } and Escape as [, so the expected field is
      // translated in the same way after it is cut to six bytes.
      for (char& ch : field) ch = ch == '\r' ? '}' : ch == '\x1b' ? '[' : ch;
      field.resize(6, ' ');
      // A key takes eight columns, its digit and seven for the string. Alt-0 is the tenth, so its
      // digit is in column 9 * 8 + 1 = 73.
      EXPECT_EQ(cells(25, 73, 7), "0" + field) << c.name;
    } else {
      // Emptying Alt-0 leaves all ten strings empty, and then row 25 goes back to the help text.
      EXPECT_EQ(row(25), kHelp) << c.name;
    }
    EXPECT_EQ(std::make_pair(screen().cursorRow(), screen().cursorColumn()),
              std::make_pair(state().savedRow, state().savedColumn))
        << c.name;
  }
}

TEST_F(AltKeyEntry, The52ndKeyCutsTheStringTo49AndSaysTheLimit) {
  // Each run ends where its script ends, in the middle of the entry: the screen shows
  // the entry at that point, and the next run starts a new one.
  const std::string typed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXY";  // 51
  keys().pressNow(kAltEquals);
  typeAndRun("4" + typed);
  EXPECT_EQ(rings(), 1u);  // the 51st is accepted
  EXPECT_EQ(cells(25, 15, 56), typed + "    \xb5");

  keys().pressNow(kAltEquals);
  typeAndRun("4" + typed + "Z");
  // The bell counts on from the first run: one ring for its prompt, one for the second prompt and
  // one for the key over the limit.
  EXPECT_EQ(rings(), 3u);
  // The cut takes the 50th and 51st characters off again and drops the Z. The row then has 49
  // characters, a blank, 0xB5 and the 14 characters of the note, 65 cells in all.
  EXPECT_EQ(cells(25, 15, 65), typed.substr(0, 49) + " \xb5(max 50 chrs.)");
  EXPECT_EQ(screen().cursorColumn(), 15 + 49);

  keys().pressNow(kAltEquals);
  typeAndRun("4" + typed + "Z\r");  // Enter after the cut finishes with the 49 bytes
  EXPECT_EQ(altKey(4), typed.substr(0, 49));
}

TEST_F(AltKeyEntry, BackspaceControlBytesAndExtendedKeys) {
  // Without the final Enter the entry is left open so that its row can be checked; with it the
  // same keys end in a stored string.
  const auto enter = [&](bool finish) {
    keys().pressNow(kAltEquals);
    keys().typeNow("2\b");  // backspace on nothing does nothing
    keys().typeNow("ab\b");
    keys().typeNow("\x01");
    keys().pressNow(fn(2));
    typeAndRun(finish ? "c\r" : "c");
  };
  enter(false);
  // An extended key adds both its bytes, so the text runs one cell ahead of the glyphs.
  EXPECT_EQ(cells(25, 15, 10), "aA@ c    \xb5");
  EXPECT_EQ(colour(25, 15), normal());
  EXPECT_EQ(colour(25, 16), highlight());
  EXPECT_EQ(colour(25, 17), highlight());
  EXPECT_EQ(colour(25, 19), normal());
  enter(true);
  // The zero is added as a char because a literal would end at it, and "\x3c" is kept apart from
  // "c" because the escape would otherwise take the c as a third hex digit.
  EXPECT_EQ(altKey(2), Bytes("a\x01") + '\0' + "\x3c" "c");
  // One ring for each of the two prompts; the backspace on an empty string is silent.
  EXPECT_EQ(rings(), 2u);
}

TEST_F(AltKeyEntry, TheTerminalGoesOnWhileTheEntryWaits) {
  screen().moveCursor(3, 1);
  // Keys and line bytes take turns, so text arrives both while the digit is awaited and while the
  // string is being typed.
  pressIn(seconds(1), kAltEquals);
  deliverIn(seconds(2), "waiting for the digit ");
  typeIn(seconds(3), "7");
  deliverIn(seconds(4), "and for the text\r\n");
  typeIn(seconds(4) + millis(1), "ATZ");
  deliverIn(seconds(5), "more");
  typeIn(seconds(6), "}\r");
  runLoop();
  EXPECT_EQ(row(3), "waiting for the digit and for the text");
  EXPECT_EQ(row(4), "more");
  EXPECT_EQ(altKey(7), "ATZ\r");
  EXPECT_EQ(remote().sentText(), "");
  EXPECT_EQ(cells(25, 49, 8), "7ATZ}   ");
  // The terminal text goes on where it stood, not on row 25.
  EXPECT_EQ(std::make_pair(screen().cursorRow(), screen().cursorColumn()), std::make_pair(4, 5));

  // Recalling the key sends a real carriage return, which shows that the } was converted when it
  // was stored and not just on the screen.
  keys().pressNow(altDigit(7));
  typeAndRun("!");
  EXPECT_EQ(remote().sentText(), "ATZ\r!");
}

TEST_F(AltKeyEntry, ALineThatFailsWhileTheEntryWaitsEndsTheEntry) {
  platform.setAloneLimit(seconds(3));
  remote().failDevice("/dev/ttyS0", ErrorCondition::DeviceUnavailable, ENOENT);
  remote().failNextPending(ErrorCondition::DeviceIoError);
  keys().pressNow(kAltEquals);
  typeAndRun("1");
  EXPECT_TRUE(state().lineLost);
  // Both flags have to be down, the one for the digit as well as the one for the string, because
  // the failure may come in either stage.
  EXPECT_FALSE(state().tempAltEntry);
  EXPECT_FALSE(state().tempAltPick);
  EXPECT_NE(row(25).find("Line lost"), std::string::npos) << row(25);
  typeAndRun("abc\r");  // the loop has the keys again: the entry took none of them
  EXPECT_EQ(altKey(1), "");
}

TEST_F(AltKeyEntry, RowOfAltKeysStaysUntilAllAreEmpty) {
  keys().pressNow(kAltEquals);
  typeAndRun("1one\r");
  keys().pressNow(kAltEquals);
  typeAndRun("2two\r");
  EXPECT_EQ(cells(25, 1, 16), "1one    2two    ");
  keys().pressNow(kAltEquals);
  typeAndRun("1 \r");
  // An emptied key keeps its digit and a blank field as long as another key has a string.
  EXPECT_EQ(cells(25, 1, 16), "1       2two    ");
  keys().pressNow(Key::scan(scan::AltC));  // any redraw of row 25 keeps it
  runLoop();
  EXPECT_EQ(cells(25, 1, 16), "1       2two    ");
  keys().pressNow(kAltEquals);
  typeAndRun("2 \r");
  EXPECT_EQ(row(25), kHelp);
}

TEST_F(AltKeyEntry, TheEarlierEditionHasTheEntryToo) {
  startQuietly(Edition::earlier());
  keys().pressNow(kAltEquals);
  typeAndRun("9lite\r");
  EXPECT_EQ(altKey(9), "lite");
}

}  // namespace
}  // namespace corvane
