/*
 * Tests the file specification prompt shared by the view, receive, transmit and delete commands,
 * through typed scripts and the rows they leave on the screen. An answer may be typed, recalled
 * with a space or started by a macro key, and may carry an option after "="; a leading "?" lists
 * files and asks again. An accepted answer is kept in lastSpecs, both for its command and as the
 * working name that delete recalls. Scripts often end with an extra Enter, which cancels the
 * prompt that comes back after a listing or an error.
 */
#include "transfer/file_prompt.h"

#include "transfer_fixture.h"

namespace corvane {
namespace {

using namespace pckeys;
using ::testing::HasSubstr;

class FilePrompt : public TransferFixture {};

TEST_F(FilePrompt, EnterOrBackspaceFirstOrAnAnswerErasedCancels) {
  for (const char* typed : {"\r", "\b", "ab\b\b\r"}) {
    // The screen and the bell count are cleared for each case, or the messages of the case before
    // would satisfy these checks.
    screen().clearRegion(1, 1, 24, 80, screen().colours());
    platform.bell().clear();
    command(alt('V'), typed);
    EXPECT_TRUE(screenHas("===VIEW A FILE===")) << screenDump();
    EXPECT_TRUE(screenHas("===CANCELLED===")) << typed;
    EXPECT_EQ(beeps(), 2u) << typed;  // the title's and the cancel's
    EXPECT_EQ(state().lastSpecs.working, "");
  }
}

TEST_F(FilePrompt, ASpaceRecallsTheCommandsLastAnswerOrForDeleteTheLastName) {
  writeFile("NOTES.TXT", "one\r\n");
  command(alt('V'), "notes.txt\r ");
  EXPECT_EQ(state().lastSpecs.view, "B:NOTES.TXT");
  command(alt('V'), " \r ");
  // The first view's rows are still on the screen, so the last match of each is compared: the
  // recalled name must stand directly under the second title.
  EXPECT_EQ(lastRowWith("   specification:B:NOTES.TXT"), lastRowWith("===VIEW A FILE===") + 1) << screenDump();
  EXPECT_EQ(state().lastSpecs.working, "B:NOTES.TXT");

  // An empty entry starts an empty answer; delete recalls what the prompt left.
  command(alt('R'), " \r");
  // Receive has had no answer yet, and the one that view holds is not offered to it.
  EXPECT_TRUE(screenHas("===CANCELLED==="));
  command(alt('V'), "notes.txt=x\r ");
  command(alt('Y'), " \rn");
  EXPECT_TRUE(screenHas("   specification:B:NOTES.TXT")) << screenDump();
  EXPECT_TRUE(screenHas(" (not deleted)"));
}

TEST_F(FilePrompt, MacroKeysGiveTheStartingTextAndOtherExtendedKeysBeep) {
  writeFile("NOTES.TXT", "one\r\n");
  state().macros.functionKeyStrings[0] = "notes";
  state().macros.tempAltStrings[0] = "notes.t";
  // pressNow only queues the key; the loop first runs in the command call below, which takes the
  // keys in this order.
  keys().pressNow(alt('V'));
  keys().pressNow(kUp);  // no string: a beep, and the prompt waits on
  keys().pressNow(fn(1));
  command(kRight, ".txt\r ");  // Right only beeps in the line editor
  EXPECT_TRUE(screenHas("   specification:notes.txt")) << screenDump();
  EXPECT_TRUE(screenHas("===END OF FILE B:NOTES.TXT ==="));
  EXPECT_EQ(beeps(), 1u + 2 + 1);  // title, Up and Right, the end of the file

  keys().pressNow(alt('V'));
  // The macro gives "notes.t" and the typed "xt" completes it to "notes.txt".
  command(altDigit(1), "xt\r ");
  EXPECT_TRUE(screenHas("   specification:notes.txt")) << screenDump();
  EXPECT_EQ(state().lastSpecs.view, "B:NOTES.TXT");
}

TEST_F(FilePrompt, TheEarlierEditionRefusesAltDigitsAtThePrompt) {
  startQuietly(Edition::earlier());
  state().macros.tempAltStrings[0] = "x";
  // Index 0 belongs to F1 and index 10 to Alt-F1: the Alt strings follow those of the ten plain
  // function keys.
  state().macros.functionKeyStrings[10] = "y";
  keys().pressNow(alt('V'));
  keys().pressNow(altDigit(1));
  command(altFn(1), "\r");
  EXPECT_TRUE(screenHas("   specification:y")) << screenDump();
  EXPECT_EQ(beeps(), 3u);  // title, the refused Alt-1, and the missing file's message
  EXPECT_TRUE(screenHas("*** File not found. Try again."));
}

TEST_F(FilePrompt, AQuestionMarkListsFilesInItsThreeForms) {
  // Only the test's files in the directory: the program's own are read already.
  std::filesystem::remove(dir.path() / "corvane.def");
  std::filesystem::remove(dir.path() / "corvane.key");
  writeFile("A.TXT", "");
  writeFile("LETTER.DOC", "");
  writeFile("NOEXT", "");
  writeFile("longername.text", "");
  const struct {
    const char* typed;
    // One string for each row of the listing. Names are padded to 8 characters before the dot, and
    // a name too long for that form appears as it is. The order ignores case: by byte value,
    // longername.text would come after NOEXT.
    std::vector<std::string> listed;
  } cases[] = {
      {"?\r", {"A       .TXT LETTER  .DOC longername.text NOEXT"}},
      {"?b:\r", {"A       .TXT LETTER  .DOC longername.text NOEXT"}},
      {"? *.txt\r", {"A       .TXT"}},
      {"?*.DOC\r", {"LETTER  .DOC"}},
  };
  for (const auto& c : cases) {
    screen().clearRegion(1, 1, 24, 80, screen().colours());
    screen().moveCursor(1, 1);
    // The listing brings the prompt back, and the added Enter cancels it.
    command(alt('T'), std::string(c.typed) + "\r");
    const int first = rowWith("   specification:?");
    ASSERT_GT(first, 0) << screenDump();
    EXPECT_EQ(row(first + 1), "") << c.typed;
    for (std::size_t i = 0; i < c.listed.size(); ++i) EXPECT_EQ(row(first + 2 + static_cast<int>(i)), c.listed[i]) << c.typed;
    EXPECT_EQ(row(first + 2 + static_cast<int>(c.listed.size())), "   specification:") << c.typed << "\n" << screenDump();
    EXPECT_TRUE(screenHas("===CANCELLED==="));
  }
  command(alt('T'), "?*.xyz\r\r");
  EXPECT_TRUE(screenHas("*** File(s) not found. Try again.")) << screenDump();
  // Asking for a listing is not an answer, so no name has been recorded.
  EXPECT_EQ(state().lastSpecs.working, "");
}

TEST_F(FilePrompt, ListingEntriesFillTheRowAsFarAsTheyFit) {
  for (int i = 0; i < 7; ++i) writeFile("F" + std::to_string(i) + ".TXT", "");
  command(alt('V'), "?*.txt\r\r");
  const int first = rowWith("F0      .TXT");
  ASSERT_GT(first, 0) << screenDump();
  // An entry is 12 columns wide with one blank between entries, so six take 6 * 12 + 5 = 77
  // columns; a seventh would need 90, and the row has 80.
  EXPECT_EQ(row(first), "F0      .TXT F1      .TXT F2      .TXT F3      .TXT F4      .TXT F5      .TXT");
  EXPECT_EQ(row(first + 1), "F6      .TXT");
}

TEST_F(FilePrompt, TheDefaultPacingIsOfferedOncePerPrompt) {
  session->defaults.defaultPacing = "=P:";
  writeFile("F.TXT", "abc\r\n");
  command(alt('T'), "f.txt\r");  // the script ends in the offered answer
  const int r = rowWith("   specification:B:F.TXT=P:");
  ASSERT_GT(r, 0) << screenDump();
  EXPECT_EQ(screen().cursorRow(), r);
  // "   specification:" takes 17 columns, so the answer starts in column 18; "B:F.TXT=P:" is 10
  // long and leaves the cursor just after it, ready for editing.
  EXPECT_EQ(screen().cursorColumn(), 18 + 10);
  EXPECT_EQ(beeps(), 2u);
  // Removing the suffix: it is not offered again, the file goes as plain text.
  command(alt('T'), "f.txt\r\b\b\b\r");
  EXPECT_EQ(remote().sentText(), "abc\r\n");
  EXPECT_TRUE(screenHas("===END OF FILE B:F.TXT==="));

  remote().clearSent();
  command(alt('T'), "f.txt\r\r");
  EXPECT_EQ(remote().sentText(), "abc\r");  // paced: the last line ends with CR alone
}

// What an option makes of a command: a protocol (both ways) or how a transmission sends.
std::string meaning(const FileOption& o) {
  // The protocol has to be asked first, since an XMODEM option has a sending value too and would
  // otherwise be named after that.
  if (o.kind->protocol) return o.kind->protocol->name;
  switch (o.kind->sending) {
    case Sending::Text: return "text";
    case Sending::Paced: return "paced";
    case Sending::Binary: return "binary";
  }
  return "?";
}

TEST_F(FilePrompt, OptionsAreReadAfterUpperCasing) {
  using C = FileCommand;
  const struct {
    const char* option;
    C command;
    const char* meaning;
    const char* argument;
    double value;
  } cases[] = {
      {"B", C::View, "binary", "", 0},        {"X", C::Receive, "XMODEM", "", 0},
      {"X", C::Transmit, "XMODEM", "", 0},    {"X", C::View, "text", "", 0},
      {"P2", C::Transmit, "paced", "2", 2},   {"P", C::Transmit, "paced", "", 0},
      {"P:", C::Transmit, "paced", ":", 0},   {"P1.5S", C::Receive, "paced", "1.5S", 1.5},
      {"BX", C::Transmit, "text", "", 0},     {"", C::Transmit, "text", "", 0},
  };
  for (const auto& c : cases) {
    // readOption gets the text after "=", already in capitals. A letter counts only where its
    // command knows it: X is XMODEM for receive and transmit but plain text for view. An unknown
    // option such as "BX" also falls back to text. For pacing, the argument keeps its full text
    // while the value takes the leading number, so "P1.5S" gives "1.5S" and 1.5.
    const FileOption o = readOption(c.option, c.command);
    EXPECT_EQ(meaning(o), c.meaning) << c.option;
    EXPECT_EQ(o.pacingArgument, c.argument) << c.option;
    EXPECT_DOUBLE_EQ(o.pacingValue, c.value) << c.option;
  }
  // Typed in lower case, "=p" followed by a letter waits for that letter in capitals.
  writeFile("F.TXT", std::string(127, 'a') + "\r" + "z");
  command(alt('T'), "f.txt=pk\r");
  // The assertion stops the test here if the transmission has already ended, because the next
  // lines read through the optional.
  ASSERT_TRUE(state().transmission) << screenDump();
  EXPECT_EQ(state().transmission->pacingArgument, "K");
  EXPECT_EQ(state().transmission->option, 'P');
}

TEST_F(FilePrompt, BinaryAndXmodemNeedEightDataBits) {
  writeFile("F.TXT", "abc");
  const struct {
    Key key;
    const char* typed;
    bool refused;
  } cases[] = {{alt('V'), "f.txt=b\r", true},
               {alt('Y'), "f.txt=b\r", true},
               {alt('R'), "new.txt=x\r", true},
               {alt('T'), "f.txt=x\r", true},
               {alt('V'), "f.txt=x\r ", false},
               {alt('T'), "f.txt=p\r", false}};
  // The session starts with other than 8 data bits, so eightDataBits is deliberately not called.
  // View with X and transmit with P pass because neither selects binary or XMODEM.
  for (const auto& c : cases) {
    screen().clearRegion(1, 1, 24, 80, screen().colours());
    command(c.key, c.typed);
    EXPECT_EQ(screenHas("*** You must communicate at 8 DATA BITS for binary or XMODEM ***"), c.refused) << c.typed << "\n"
                                                                                                          << screenDump();
  }
  // The refusal comes before the file is opened, so receive has not created an empty one.
  EXPECT_FALSE(fileExists("NEW.TXT"));
  EXPECT_FALSE(state().captureOn);
  // The parameters menu follows the refusal, from its present parameters on.
  screen().clearRegion(1, 1, 24, 80, screen().colours());
  // The "x" after Enter answers the parameters menu and leaves it with nothing changed.
  command(alt('T'), "f.txt=b\rx");
  const int refusal = rowWith("*** You must communicate at 8 DATA BITS for binary or XMODEM ***");
  ASSERT_GT(refusal, 0) << screenDump();
  EXPECT_EQ(row(refusal + 1), "");
  EXPECT_EQ(row(refusal + 2).rfind("Present parameters: ", 0), 0u) << screenDump();
  EXPECT_FALSE(screenHas("===COMMUNICATIONS PARAMETERS==="));
  EXPECT_TRUE(screenHas("(present parameters still in effect)"));
  EXPECT_FALSE(state().transmission);
}

TEST_F(FilePrompt, XmodemTurnsStrippingOff) {
  eightDataBits();
  state().stripTable.count = 2;
  // The file does not exist, so the prompt returns and the second Enter cancels it.
  command(alt('V'), "nothing=x\r\r");  // view: no XMODEM, stripping stays
  EXPECT_EQ(state().stripTable.count, 2);
  command(alt('R'), "cap.txt=x\r");
  EXPECT_TRUE(screenHas("*** Stripping disabled for XMODEM ***")) << screenDump();
  // XMODEM blocks have a fixed length and a check value, so removing bytes from them would break
  // the transfer.
  EXPECT_EQ(state().stripTable.count, 0);
}

TEST_F(FilePrompt, AFileThatCannotBeOpenedIsReportedAndThePromptShownAgain) {
  // Three answers in one script: a missing file, an invalid name, and an empty answer that
  // cancels. The prompt returns directly below each message, without a new title.
  command(alt('V'), "missing.txt\rbad*name\r\r");
  const int missing = rowWith("*** File not found. Try again.");
  ASSERT_GT(missing, 0) << screenDump();
  EXPECT_EQ(row(missing + 1), "   specification:bad*name");
  EXPECT_EQ(row(missing + 2), "*** Not a valid file name. Try again.");
  EXPECT_EQ(row(missing + 3), "   specification:");
  EXPECT_TRUE(screenHas("===CANCELLED==="));
}

TEST_F(FilePrompt, TheOpenedFileIsUnderlinedByItsNameLengthPlus18) {
  writeFile("F.TXT", "");
  command(alt('V'), "f.txt\r");
  // The length is that of the full name "B:F.TXT", 7 characters, not of the 5 typed, which gives
  // 25 signs.
  EXPECT_EQ(row(rowWith("   specification:f.txt") + 1), std::string(7 + 18, '=')) << screenDump();
}

}  // namespace
}  // namespace corvane
