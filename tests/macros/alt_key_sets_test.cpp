// Alt-I and Alt-U: the ten Alt-digit strings loaded from and saved into a named file.
#include "macros/alt_key_sets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "program/program_fixture.h"

namespace corvane {
namespace {

using namespace pckeys;
using ::testing::Contains;

class AltKeySets : public ProgramFixture {
 protected:
  void SetUp() override {
    startQuietly();
    // Saving writes a carriage return as this character and loading turns it back, so the expected
    // files below have } where the strings have 13.
    state().crSubstitute = "}";
  }
  Bytes& altKey(int k) { return state().macros.tempAltStrings[static_cast<std::size_t>(k == 0 ? 9 : k - 1)]; }
  std::size_t rings() { return platform.bell().rings(); }
  // The typed text has to bring its own Enter. Without one the run ends at the file name prompt,
  // which some tests use to look at it.
  void load(const std::string& typed) {
    keys().pressNow(alt('I'));
    typeAndRun(typed);
  }
  void save(const std::string& typed) {
    keys().pressNow(alt('U'));
    typeAndRun(typed);
  }
};

// Ten quoted lines and the closing 0x1A.
std::string setFile(const std::vector<std::string>& lines) {
  std::string out;
  // The text goes between the quotes as given, so a caller passes it already substituted: ATZ}
  // becomes "ATZ}" with CR and LF after it.
  for (const auto& l : lines) out += "\"" + l + "\"\r\n";
  return out + "\x1a";
}

TEST_F(AltKeySets, SaveWritesTenQuotedLinesWithTheSubstituteAndListsThem) {
  altKey(1) = "ATZ\r";
  altKey(2) = "ATDT 555-1234\r";
  altKey(5) = " spaced ";
  altKey(0) = "last";
  save("keys.alt\r");
  EXPECT_EQ(readFile("keys.alt"), setFile({"ATZ}", "ATDT 555-1234}", "", "", " spaced ", "", "", "", "", "last"}));
  EXPECT_EQ(row(1), "Alt- 1  = ATZ}");
  // The string's own leading blank follows the one after the equals sign. Its trailing blank is
  // lost in rowTrimmed but is present in the file checked above.
  EXPECT_EQ(row(5), "Alt- 5  =  spaced");
  EXPECT_EQ(row(10), "Alt- 10  = last");
  EXPECT_EQ(row(11), "Alt-1 THRU Alt-0 SAVED INTO:keys.alt");
  EXPECT_EQ(rings(), 2u);
  EXPECT_EQ(altKey(1), "ATZ\r");  // the keys themselves are untouched
}

TEST_F(AltKeySets, ASavedSetLoadsBackTheSameStrings) {
  // The strings cover what a quoted line has to carry unharmed: a comma, leading blanks, control
  // bytes, plain digits, empty strings and a carriage return in the middle.
  const std::vector<Bytes> strings = {"ATZ\r", "", "x,y", "  lead", "\x01\x02", "9", "", "AT&F\rATZ\r", "50", "zero"};
  // File order is Alt-1 to Alt-9 and then Alt-0, and k % 10 turns the tenth place into key 0.
  for (int k = 1; k <= 10; ++k) altKey(k % 10) = strings[static_cast<std::size_t>(k - 1)];
  save("set1\r");
  // All ten are overwritten, the empty ones too, so a match after the load can come from the file
  // alone.
  for (int k = 0; k <= 9; ++k) altKey(k) = "changed";
  load("set1\r");
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(altKey(k % 10), strings[static_cast<std::size_t>(k - 1)]) << "Alt-" << k % 10;
  EXPECT_EQ(row(1), "Alt- 1  = ATZ}");
  EXPECT_EQ(row(3), "Alt- 3  = x,y");
  EXPECT_EQ(row(11), "Alt-1 THRU Alt-0 LOADED FROM:set1");
}

TEST_F(AltKeySets, LoadConvertsTheSubstituteCutsTo50AndReadsHandWrittenFiles) {
  writeFile("hand.txt",
            "\"" + std::string(60, 'L') + "\"\r\n"  // a 60-character line
            "unquoted line}  \r\n"
            "one,two\r\n"
            "\"quoted, with comma\"\r\n");
  load("hand.txt\r");
  EXPECT_EQ(altKey(1), std::string(50, 'L'));
  // The blanks after an unquoted item are dropped before the } at its end becomes 13.
  EXPECT_EQ(altKey(2), "unquoted line\r");
  // A comma outside quotes ends an item, so this one line fills two keys and the file's four lines
  // give five items.
  EXPECT_EQ(altKey(3), "one");
  EXPECT_EQ(altKey(4), "two");
  EXPECT_EQ(altKey(5), "quoted, with comma");
  // Fewer than ten items: the load ends and the rest are empty.
  for (int k = 6; k <= 10; ++k) EXPECT_EQ(altKey(k % 10), "") << k;
  // The list shows the item as it was read, with 60 characters, although the key keeps 50.
  EXPECT_EQ(row(1), "Alt- 1  = " + std::string(60, 'L'));
  EXPECT_EQ(row(6), "Alt- 6  =");
  EXPECT_EQ(row(11), "Alt-1 THRU Alt-0 LOADED FROM:hand.txt");
}

TEST_F(AltKeySets, WithoutASubstituteNothingIsConverted) {
  state().crSubstitute = "";
  altKey(1) = "CR\r}";
  save("plain\r");
  // With no substitute the carriage return stands raw between the quotes, and the load must not
  // take it for the end of the line.
  EXPECT_EQ(readFile("plain"), setFile({"CR\r}", "", "", "", "", "", "", "", "", ""}));
  altKey(1) = "";
  load("plain\r");
  EXPECT_EQ(altKey(1), "CR\r}");
}

TEST_F(AltKeySets, EmptyFileLeavesEveryKeyEmpty) {
  writeFile("empty", "\x1a");
  altKey(3) = "before";
  load("empty\r");
  // Alt-3 loses "before" although the file has no item for it: a load replaces the whole set and
  // does not merge.
  for (int k = 0; k <= 9; ++k) EXPECT_EQ(altKey(k), "");
  EXPECT_EQ(row(11), "Alt-1 THRU Alt-0 LOADED FROM:empty");
}

TEST_F(AltKeySets, MissingFileSaysSoAndAsksAgain) {
  writeFile("there", setFile({"found", "", "", "", "", "", "", "", "", ""}));
  load("nowhere\r");  // the script ends at the prompt shown again
  EXPECT_EQ(row(1), "===File NOT FOUND===");
  EXPECT_EQ(row(2), "SPECIFY FILENAME TO LOAD FROM===");
  EXPECT_EQ(rings(), 3u);  // prompt, not found, prompt
  // The second name answers the repeated prompt within the same command, so a wrong name does not
  // mean pressing Alt-I again.
  load("nowhere\rthere\r");
  EXPECT_EQ(altKey(1), "found");
  EXPECT_EQ(row(11), "Alt-1 THRU Alt-0 LOADED FROM:there");
}

TEST_F(AltKeySets, PathThatLeadsNowhereSaysSoAndAsksAgain) {
  altKey(1) = "kept";
  // The missing directories are not created; a save reports them with the same words as a load
  // that finds no file.
  save("no/such/dir/keys\r");
  EXPECT_EQ(row(1), "===File NOT FOUND===");
  EXPECT_EQ(row(2), "SPECIFY FILENAME TO SAVE INTO===");
  save("no/such/dir/keys\rkeys\r");
  EXPECT_EQ(readFile("keys"), setFile({"kept", "", "", "", "", "", "", "", "", ""}));
}

TEST_F(AltKeySets, NameThatIsNoFileNameAsksAgainInsteadOfEndingTheProgram) {
  // A directory's name is the second kind of unusable name, next to the wildcard. The relative
  // path is right because the fixture's temporary directory is the current one.
  std::filesystem::create_directory("adir");
  load("*.txt\r");
  EXPECT_EQ(row(1), "*** Not a valid file name. Try again.");
  EXPECT_EQ(row(2), "SPECIFY FILENAME TO LOAD FROM===");
  save("adir\r");
  EXPECT_EQ(row(1), "*** Not a valid file name. Try again.");
  EXPECT_EQ(row(2), "SPECIFY FILENAME TO SAVE INTO===");
}

TEST_F(AltKeySets, EnterAloneCancelsWithoutTouchingTheKeys) {
  altKey(4) = "four";
  screen().moveCursor(5, 1);
  load("\r");
  save("\r");
  EXPECT_EQ(altKey(4), "four");
  EXPECT_EQ(row(5), "SPECIFY FILENAME TO LOAD FROM===");
  EXPECT_EQ(row(7), "===CANCELLED===");
  EXPECT_EQ(row(8), "SPECIFY FILENAME TO SAVE INTO===");
  EXPECT_EQ(row(10), "===CANCELLED===");
  // Two rings for each of the two cancelled commands.
  EXPECT_EQ(rings(), 4u);
}

TEST_F(AltKeySets, RefusedDuringACaptureOrATransmission) {
  for (bool capture : {true, false}) {
    // Exactly one of the two flags is set in each pass, so each has to refuse the commands by
    // itself.
    state().captureOn = capture;
    state().transmitting = !capture;
    screen().clearScreen();
    platform.bell().clear();
    load("ignored\r");
    EXPECT_EQ(row(1), "ALT-1/0 KEYS CANNOT BE LOADED DURING FILE OPERATIONS");
    EXPECT_EQ(row(2), "===CANCELLED===");
    // No name is typed because the refusal comes before the prompt.
    save("");
    EXPECT_EQ(row(3), "ALT-1/0 KEYS CANNOT BE SAVED  DURING FILE OPERATIONS");
    EXPECT_EQ(row(4), "===CANCELLED===");
    EXPECT_EQ(rings(), 4u);
    EXPECT_FALSE(fileExists("ignored"));
  }
}

TEST_F(AltKeySets, TheNameIsUsedAsTypedNotWithTheLoggedDrive) {
  // If the logged drive were put before the name, the file would not turn up under the plain path
  // checked below.
  state().loggedDrive = "B:";
  std::filesystem::create_directory("sub");
  save("sub/Mixed.Case\r");
  EXPECT_TRUE(fileExists("sub/Mixed.Case"));
}

TEST_F(AltKeySets, RowOf25KeepsWhatItShowsUntilItIsNextDrawn) {
  writeFile("set", setFile({"one", "", "", "", "", "", "", "", "", ""}));
  const std::string before = row(25);
  load("set\r");
  EXPECT_EQ(row(25), before);
  pressAndRun({alt('C')});
  // Alt-C redraws row 25, and the loaded string then appears in its field of eight columns, with
  // the next key's digit in column 9.
  EXPECT_EQ(row(25).substr(0, 9), "1one    2");
}

TEST_F(AltKeySets, TheEarlierEditionHasNoKeySets) {
  startQuietly(Edition::earlier());
  writeFile("set", setFile({"one", "", "", "", "", "", "", "", "", ""}));
  // A prompt or a refusal would change a row, so equal screens show that neither key started
  // anything.
  const auto before = screenRows();
  load("");
  save("");
  EXPECT_EQ(screenRows(), before);
  EXPECT_EQ(altKey(1), "");
}

}  // namespace
}  // namespace corvane
