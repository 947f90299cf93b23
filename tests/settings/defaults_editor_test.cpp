/*
 * Runs the editor for the program defaults through the real terminal loop: Alt-F, then keys for
 * the walk through the entries, then one or two questions. The first y accepts the new values; the
 * second question decides whether they also go to the file. Edits stay apart from the table until
 * the first y, after which the line is opened with the new settings, and a refusal starts the walk
 * again. The tests compare the screen, the table, the file and the line, as these change at
 * different moments.
 */
#include "settings/defaults_editor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/fault_file_system.h"
#include "program/program.h"
#include "program/program_fixture.h"
#include "session/status_line.h"

namespace corvane {
namespace {

using namespace pckeys;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const std::string kEnterGlyph = "\x11\xc4\xd9";
const std::string kInstructions = " Enter " + kEnterGlyph + " to leave unchanged - <space>" + kEnterGlyph +
                                  " for 'null' value - <ESC>" + kEnterGlyph + " to quit";
const std::string kHeading = " Present program defaults:";

// The listing of the factory table, rows 5 to 19.
const std::vector<std::string> kFactoryListing = {
    "Baud rate       300            Screendump file B:SCRNDUMP.CVN",
    "Parity          E              Redial delay    20",
    "Data bits       7              Connect prompt  CONNECT",
    "Stop bits       1              Line 25 help    Y",
    "Echo            N              Foreground      7",
    "Messages        N              Background      0",
    "Strip #1        0              High inten.     15",
    "Replace #1      0              Print port      LPT1:",
    "Strip #2        0              Print init.     ''",
    "Replace #2      0              Print width     80",
    "Strip #3        0              Comm. port      COM1:",
    "Replace #3      0              Comm. init.     ,CS,DS",
    "Pacing p=       ''             Modem init.     ''",
    "Logged drive    B:             C/R subst.      }",
    "Margin width    70             Term. type      TTY",
};

// An empty line keeps an entry, so enters(n) at the start leaves the walk at entry n + 1.
std::string enters(int n) { return std::string(static_cast<std::size_t>(n), '\r'); }

class DefaultsEditor : public ProgramFixture {
 protected:
  void SetUp() override { startQuietly(); }

  // Alt-F and the keys after it, the terminal loop until they are used up.
  void edit(const std::string& typed) {
    keys().pressNow(alt('F'));
    keys().typeNow(typed);
    runLoop();
  }
  std::vector<std::string> rows(int first, int last) {
    std::vector<std::string> out;
    for (int r = first; r <= last; ++r) out.push_back(row(r));
    return out;
  }
  // Lists the openings since the program started, its first one included, so tests look at the
  // last or compare counts.
  std::vector<std::string> lineOpenings() {
    std::vector<std::string> out;
    for (const LineEvent& e : remote().events())
      if (e.kind == LineEvent::Kind::Open) out.push_back(e.spec);
    return out;
  }
  std::pair<int, int> cursorAt() { return {screen().cursorRow(), screen().cursorColumn()}; }
  // Entries are numbered from 1, as on the screen: 1 to 15 stand on the left in rows 5 to 19, 16
  // to 30 on the right in the same rows. Entry 28 is thus on row 28 - 11 = 17. The reference is
  // into the live table, so a test can also set values a user could not type.
  Bytes& value(int entry) { return session->defaults.values[static_cast<std::size_t>(entry)]; }
};

TEST_F(DefaultsEditor, TheScreenWhileTheFirstEntryIsAsked) {
  // With no keys after Alt-F the loop stops at the first entry, which leaves the screen of the
  // open editor to look at.
  edit("");
  std::vector<std::string> expected = {"===SET NEW DEFAULTS===", "", kHeading, ""};
  expected.insert(expected.end(), kFactoryListing.begin(), kFactoryListing.end());
  expected.insert(expected.end(), {"", kInstructions, "*** Enter new values", "", ""});
  EXPECT_THAT(rows(1, 24), ElementsAreArray(expected)) << screenDump();
  EXPECT_EQ(platform.bell().rings(), 1u);
  // Heading and instruction line in reverse colours over 79 columns, the labels not.
  const Colour reverse{0, 7}, normal{7, 0};
  for (int column : {1, 27, 79}) {
    EXPECT_EQ(screen().colourAt(3, column), reverse) << column;
    EXPECT_EQ(screen().colourAt(21, column), reverse) << column;
  }
  EXPECT_EQ(screen().colourAt(3, 80), normal);
  EXPECT_EQ(screen().colourAt(21, 80), normal);
  EXPECT_EQ(screen().colourAt(5, 1), normal);
  // One blank after the value "300".
  EXPECT_EQ(cursorAt(), std::make_pair(5, 21));
  EXPECT_TRUE(screen().cursorVisible());
}

TEST_F(DefaultsEditor, ValuesAreShownByTheirFirstByte) {
  value(13) = "";            // empty
  value(24) = std::string("\0x", 2);  // NUL first
  value(28) = "\rATZ";       // control byte first: one highlighted letter
  value(27) = ",CS\r";       // a carriage return further on: as it was typed
  value(16) = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";  // longer than its room (hand-edited)
  // Passes 27 entries, so that the cursor stands at entry 28 for the last check.
  edit(enters(27));
  // The carriage return is drawn as the letter 64 places above it, M, and the ATZ behind it is not
  // shown. Just that one cell is highlighted.
  EXPECT_EQ(row(17), "Pacing p=       ''             Modem init.     M");
  EXPECT_EQ(screen().colourAt(17, 48), (Colour{15, 0}));
  EXPECT_EQ(screen().colourAt(17, 49), (Colour{7, 0}));
  EXPECT_EQ(row(13), "Strip #2        0              Print init.     0");
  EXPECT_EQ(row(16), "Replace #3      0              Comm. init.     ,CS}");
  // Entry 16 is shown up to 30 characters, from column 48 to column 77.
  EXPECT_EQ(row(5), "Baud rate       300            Screendump file ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
  // Entry 28 asked: the cursor goes by the value's length, not by what is shown: 17 + 4.
  EXPECT_EQ(cursorAt(), std::make_pair(17, 32 + 17 + 4));
}

TEST_F(DefaultsEditor, EnterEverywhereKeepsTheValuesButReopensTheLineAndResetsTheFlags) {
  const std::string fileBefore = readFile("corvane.def");
  state().echoOn = true;
  // Set by hand to differ from the table, so that the last opening shows where the settings came
  // from: the table, not the state.
  state().lineSpec = "COM1:1200,N,8,1,CS,DS";
  state().rate450 = true;
  // Drops what start-up sent, so the check below sees just what the editor causes.
  remote().clearSent();
  // Thirty lines walk the whole table, so no Escape is needed. The y puts the values into effect
  // and the n leaves the file alone.
  edit(enters(30) + "yn");
  std::vector<std::string> expected = {"===SET NEW DEFAULTS===", "", kHeading, ""};
  expected.insert(expected.end(), kFactoryListing.begin(), kFactoryListing.end());
  expected.insert(expected.end(), {"", "===Proceed...", "", "", ""});
  EXPECT_THAT(rows(1, 24), ElementsAreArray(expected)) << screenDump();
  EXPECT_EQ(row(25).substr(1), kHelpLineText);
  EXPECT_EQ(readFile("corvane.def"), fileBefore);
  EXPECT_EQ(lineOpenings().back(), "COM1:300,E,7,1,CS,DS");
  EXPECT_TRUE(remote().dtr());
  EXPECT_FALSE(state().echoOn);
  EXPECT_FALSE(state().rate450);
  EXPECT_EQ(remote().sentText(), "");  // the modem is not initialised again
  EXPECT_EQ(state().savedRow, 22);
}

TEST_F(DefaultsEditor, EditedValuesAreSavedByteForByteAndAppliedAndListedAsApplied) {
  // 1: 1200; 5: "x" (applied as N); 13: pacing 5; 16: emptied; 18: lower case;
  // 28: "ATZ}" stored with a carriage return; Escape at 29.
  const std::string typed = "1200\r" + enters(3) + "x\r" + enters(7) + "5\r" + enters(2) + " \r\rconnect\r" +
                            enters(9) + "ATZ}\r\x1b\r";
  // The lines are spent as entry 1, then 2 to 4 kept, 5, then 6 to 12 kept, 13, then 14 and 15
  // kept, 16 emptied by a space, 17 kept, 18, then 19 to 27 kept, 28 and the Escape at 29.
  // Inserting an entry in the table shifts all of these counts.
  edit(typed + "yy");
  // The file is a marker line, a line with label and value in quotes for each of the 30 entries,
  // the marker again and a closing byte 0x1A. Values go in as typed, even a raw carriage return,
  // and before they are applied: entry 5 is saved as x though it takes effect as N.
  std::string expectedFile = "\"INITIALIII\"\r\n";
  const DefaultsTable factory = factoryDefaults(Edition::current());
  for (int k = 1; k <= 30; ++k) {
    std::string v = factory.values[static_cast<std::size_t>(k)];
    if (k == 1) v = "1200";
    if (k == 5) v = "x";
    if (k == 13) v = "5";
    if (k == 16) v = "";
    if (k == 18) v = "connect";
    if (k == 28) v = "ATZ\r";
    expectedFile += "\"" + factory.labels[static_cast<std::size_t>(k)] + "\",\"" + v + "\"\r\n";
  }
  expectedFile += "\"INITIALIII\"\r\n\x1a";
  EXPECT_EQ(readFile("corvane.def"), expectedFile);

  // The second listing shows the table as applied.
  EXPECT_EQ(row(5), "Baud rate       1200           Screendump file ''");
  // Applying changes the table: the prompt is listed in capitals and x has become N. The
  // connectPrompt checked below keeps the spelling as typed.
  EXPECT_EQ(row(7), "Data bits       7              Connect prompt  CONNECT");
  EXPECT_EQ(row(9), "Echo            N              Foreground      7");
  EXPECT_EQ(row(17), "Pacing p=       5              Modem init.     ATZ}");
  EXPECT_EQ(row(21), "===Proceed...");
  EXPECT_EQ(state().pacingText, "=P5");
  EXPECT_EQ(state().modemInit, "ATZ\r");
  EXPECT_EQ(session->defaults.connectPrompt, "connect");
  EXPECT_EQ(lineOpenings().back(), "COM1:1200,E,7,1,CS,DS");
  EXPECT_EQ(state().commParams, (CommParams{"1200", "E", "7", "1"}));
}

TEST_F(DefaultsEditor, EscapeEndsTheWalkAndTheConfirmationFollowsAtOnce) {
  edit("1200\rN\r\x1b\r");
  // The Escape and the blank before it are erased; the question comes at once.
  EXPECT_EQ(row(7), "Data bits       7              Connect prompt  CONNECT");
  EXPECT_EQ(row(22), "*** New values ok (y/n)?");
  // The walk is over but nothing is confirmed yet, so the table still has the old speed.
  EXPECT_EQ(value(1), "300");
}

TEST_F(DefaultsEditor, EscapeKeepsTheEntriesFromThereOn) {
  // Escape at entry 3 ends the walk without dropping the two entries before it; they take effect
  // with the y, while 3 and later keep their values.
  edit("1200\rN\r\x1b\ryn");
  EXPECT_EQ(value(1), "1200");
  EXPECT_EQ(value(2), "N");
  EXPECT_EQ(value(3), "7");
  EXPECT_EQ(lineOpenings().back(), "COM1:1200,N,7,1,CS,DS");
}

TEST_F(DefaultsEditor, AnswerNoCancelsAndLeavesEverythingAsItWas) {
  const auto openingsBefore = lineOpenings().size();
  edit("9600\r\x1b\rn");
  EXPECT_THAT(rows(21, 22), ElementsAre("(default routine cancelled)", "===Proceed..."));
  EXPECT_EQ(value(1), "300");
  // The line is not touched when nothing was confirmed, so a connection in progress stays up.
  EXPECT_EQ(lineOpenings().size(), openingsBefore);
}

TEST_F(DefaultsEditor, LengthLimitsAndRefusedBytes) {
  // Entry 1 takes 4 bytes: the fifth beeps. Entry 16 takes 16. A double quote or a
  // 0x1A in a value is refused: beep, the typed text blanked, the entry asked again.
  platform.bell().clear();
  edit("12345\r" + enters(14) + "ABCDEFGHIJKLMNOPQ\r" + "say \"hi\"\r");
  EXPECT_EQ(value(1), "300");  // not confirmed yet
  // Alt-F, the 5 of "12345", the Q as the seventeenth letter, and the double quote refused at
  // entry 17.
  EXPECT_EQ(platform.bell().rings(), 1u + 1u + 1u + 1u);
  EXPECT_EQ(row(6), "Parity          E              Redial delay    20");
  // The refused text is gone and the cursor is back behind the old value: entry 17 is on row 6,
  // and its value "20" is 2 characters long.
  EXPECT_EQ(cursorAt(), std::make_pair(6, 32 + 17 + 2));
}

TEST_F(DefaultsEditor, RefusedValuesAreAskedAgain) {
  // Entry 17 is refused and then takes 30. Entry 18 is refused for its 0x1A and then kept by an
  // empty line; the Escape comes at 19. A quote would end the value early in the file, and 0x1A is
  // the byte that closes it.
  edit("12345\r" + enters(14) + "ABCDEFGHIJKLMNOPQ\r" + "say \"hi\"\r" + "30\r" "a\x1a" "\r" "\r\x1b\ryn");
  EXPECT_EQ(value(1), "1234");
  EXPECT_EQ(value(16), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(value(17), "30");
  EXPECT_EQ(value(18), "CONNECT");
}

TEST_F(DefaultsEditor, ARefusedLineIsEditedAgainUntilItOpens) {
  remote().failDevice("/dev/ttyS1", ErrorCondition::DeviceUnavailable);
  platform.bell().clear();
  // Comm. port (entry 26) to COM2:, which has no adapter behind it.
  edit(enters(25) + "COM2:\r\x1b\r" + "yn");
  // The first 20 columns of the row hold "*** Enter new values", so the message stands beside it,
  // ten blanks further on.
  EXPECT_EQ(row(22).substr(20), std::string(10, ' ') + "*** Invalid communication parameter. Try again.");
  EXPECT_EQ(row(21), kInstructions);
  // The second walk starts from the refused values, not the old ones, so the user can correct the
  // one that is wrong.
  EXPECT_EQ(row(15), "Strip #3        0              Comm. port      COM2:");
  EXPECT_THAT(row(22), ::testing::StartsWith("*** Enter new values "));
  // The old line was closed for the attempt and stays closed while editing goes on.
  EXPECT_FALSE(remote().dtr());
}

// The second walk begins at entry 1 again, hence another 25 empty lines to reach the port.
TEST_F(DefaultsEditor, AfterARefusedLineEditingStartsOverUntilItOpens) {
  remote().failDevice("/dev/ttyS1", ErrorCondition::DeviceUnavailable);
  platform.bell().clear();
  // Editing starts again at entry 1; the port set back opens.
  edit(enters(25) + "COM2:\r\x1b\r" + "yn" + enters(25) + "COM1:\r\x1b\r" + "yn");
  EXPECT_EQ(row(21), "===Proceed...");
  EXPECT_EQ(lineOpenings().back(), "COM1:300,E,7,1,CS,DS");
  EXPECT_TRUE(remote().dtr());
  EXPECT_EQ(platform.bell().rings(), 2u);  // Alt-F and the refusal
}

TEST_F(DefaultsEditor, CancelledWithTheLineLostBeforeLeavesItToAltH) {
  // A name that is no terminal: the program does not wait for it to come back.
  remote().failDevice("/dev/ttyS0", ErrorCondition::DeviceUnavailable, ENOTTY);
  pressAndRun({alt('H')});
  ASSERT_TRUE(state().lineLost);
  const auto openings = lineOpenings().size();
  edit("\x1b\rn");
  // The line was lost before the editor was entered, so cancelling must not try to open it; the
  // count of openings proves that no attempt was made.
  EXPECT_EQ(lineOpenings().size(), openings);
  EXPECT_TRUE(state().lineLost);
}

TEST_F(DefaultsEditor, CancelledAfterARefusedLineTheLineGoesBackAsItWas) {
  remote().failDevice("/dev/ttyS1", ErrorCondition::DeviceUnavailable);
  // Here the editor itself had closed the line, by trying COM2:. The Escape at entry 1 of the
  // second walk and the n cancel, and the old line has to be opened again, in contrast to a line
  // that was already lost on entry.
  edit(enters(25) + "COM2:\r\x1b\r" + "yn" + "\x1b\rn");
  EXPECT_EQ(row(21), "(default routine cancelled)");
  EXPECT_TRUE(remote().dtr());
  EXPECT_EQ(lineOpenings().back(), "COM1:300,E,7,1,CS,DS");
  EXPECT_EQ(state().lineSpec, "COM1:300,E,7,1,CS,DS");
  // Typing goes out again.
  remote().clearSent();
  // Shows that the loop treats the line as usable again, beyond its being open.
  typeAndRun("a");
  EXPECT_EQ(remote().sentText(), "a");
}

TEST_F(DefaultsEditor, FortyColumnsSwitchToEighty) {
  pressAndRun({alt('A')});
  ASSERT_EQ(screen().width(), 40);
  edit("");
  EXPECT_EQ(screen().width(), 80);
  // The flag has to follow the screen, as the state holds the width separately.
  EXPECT_TRUE(state().wideScreen);
  EXPECT_EQ(row(21), kInstructions);
}

TEST_F(DefaultsEditor, ColoursAreSetOnTheWayOut) {
  // Foreground 14, background 1 (entries 20 and 21).
  edit(enters(19) + "14\r1\r\x1b\ryn");
  EXPECT_EQ(screen().colours(), (Colour{14, 1}));
  // The border takes the background colour, entry 21.
  EXPECT_EQ(screen().border(), 1);
}

// Runs the same helpers on the earlier edition, whose table has 29 entries, without the terminal
// type.
class EarlierDefaultsEditor : public DefaultsEditor {
 protected:
  void SetUp() override { startQuietly(Edition::earlier()); }
};

TEST_F(EarlierDefaultsEditor, TwentyNineEntriesAndItsOwnFailureText) {
  remote().failDevice("/dev/ttyS1", ErrorCondition::DeviceUnavailable);
  // 25 + 1 + 3 lines make 29, which ends the walk by itself; the y and n that follow are already
  // answers to the questions.
  edit(enters(25) + "COM2:\r" + enters(3) + "yn");
  EXPECT_EQ(row(18), "Logged drive    B:             C/R subst.      }");
  EXPECT_EQ(row(19), "Margin width    70");
  EXPECT_EQ(row(22).substr(20), std::string(11, ' ') + "*** Invalid communications parameters. Try again.");
}

TEST_F(EarlierDefaultsEditor, KeepsTheScreenWidthItFinds) {
  // Mode and flag are set together, since changing the screen directly does not go through the
  // program's own switch.
  screen().setTextMode(40);
  state().wideScreen = false;
  edit("");
  EXPECT_EQ(screen().width(), 40);
}

TEST_F(EarlierDefaultsEditor, SavesTwentyNineEntries) {
  edit(enters(25) + "COM1:\r" + enters(3) + "yy");
  EXPECT_EQ(row(21), "===Proceed ...");
  const std::string file = readFile("corvane.def");
  // 29 entries and two marker lines; the closing 0x1A has no line end after it.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 31);
  EXPECT_EQ(file.find("Term. type"), std::string::npos);
}

TEST_F(DefaultsEditor, AFileThatCannotBeWrittenGivesTheDriveMessageAndStartUpGoesOnWithTheOldLine) {
  const std::string fileBefore = readFile("corvane.def");
  // Wraps the real files, so that reading works as usual while writing fails.
  FaultFileSystem faults(realFiles);
  faults.setWriteProtected(true);
  useFileSystem(faults);
  keys().pressNow(alt('F'));
  // The Escape is at entry 6 and "yy" asks for saving. The k answers the prompt to hit any key,
  // without which the program would wait.
  keys().typeNow("1200\r" + enters(3) + "y\r\x1b\r" + "yy" + "k");
  // The failure leaves the loop as an exception that names where to resume. The loop is therefore
  // run here directly, to catch it.
  std::optional<ResumePoint> point;
  try {
    TerminalLoop(*session).run();
  } catch (const Resume& resume) {
    point = resume.point;
  }
  ASSERT_EQ(point, ResumePoint::RestartFromKeyStrings) << screenDump();
  // The row is searched for because the message follows the question wherever that stands;
  // rowWith() gives 0 when the text is not found.
  const int asked = rowWith("*** Make these changes permanent (y/n)?y ...wait");
  ASSERT_GT(asked, 0) << screenDump();
  EXPECT_EQ(row(asked + 1), "*** Can't read/write file in the default drive.");
  EXPECT_THAT(row(asked + 2), ::testing::StartsWith("("));
  EXPECT_EQ(row(asked + 3), "(Alt-X leaves the program)");
  EXPECT_EQ(row(asked + 4), "Correct and hit any key to resume..");
  // The new values are in the table, not in effect.
  EXPECT_EQ(value(1), "1200");
  // Saving failed after the values were stored and before they were applied, so table and state
  // disagree: echo is y in the table and still off.
  EXPECT_EQ(value(5), "y");
  EXPECT_EQ(state().lineSpec, "COM1:300,E,7,1,CS,DS");
  EXPECT_FALSE(state().echoOn);
  EXPECT_EQ(readFile("corvane.def"), fileBefore);

  // Lifted before start-up goes on, so that the run below does not meet the same failure.
  faults.setWriteProtected(false);
  const auto openings = lineOpenings().size();
  runStartup(*session, StartupEntry::KeyStrings);
  // Resuming at the key strings opens the line once, with the specification still in the state and
  // not the 1200 from the table.
  EXPECT_EQ(lineOpenings().size(), openings + 1);
  EXPECT_EQ(lineOpenings().back(), "COM1:300,E,7,1,CS,DS");
  EXPECT_EQ(rowWith("Can't read/write"), 0);
}

}  // namespace
}  // namespace corvane
