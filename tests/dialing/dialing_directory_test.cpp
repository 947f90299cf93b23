// The dialing directory through the whole program: its file, its screen, the dialing
// prompt and the calls it places.
#include "dialing/dialing_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dialing_fixture.h"
#include "session/status_line.h"

namespace corvane {
namespace {

using namespace pckeys;

// Start-up has run before each test, and what it sent and rang is forgotten, so sent text and
// beeps come from the test alone.
class DialingDirectory : public DialingFixture {
 protected:
  void SetUp() override { startQuietly(); }

  // Walks the line events from the newest back, so an earlier opening, such as the one at
  // start-up, does not hide the latest. Empty when the line was never opened.
  Bytes lastOpenSpec() {
    for (auto it = remote().events().rbegin(); it != remote().events().rend(); ++it)
      if (it->kind == LineEvent::Kind::Open) return it->spec;
    return {};
  }
};

// What follows the entry number and the 24 characters of the name. Counted from 0 in the whole
// row, the parameters begin at 46, echo stands at 60 and messages at 65; later tests cut the row
// at these places.
const std::string kFreshRowTail = "  - --- --- ----    300-E-7-1    N    N    N     N";

TEST_F(DialingDirectory, CreatesAMissingFileAndShowsPageOne) {
  directoryKeys("");
  const std::string file = readFile("corvane.dir");
  // 64 records of 128 bytes: the header and the text records come first, then the 60 entries in
  // records 5 to 64.
  ASSERT_EQ(file.size(), 8192u);
  EXPECT_EQ(file.substr(0, 128), encodeRecord(headerRecord()));
  EXPECT_EQ(file.substr(128, 128), encodeRecord(textRecord("ATDT")));
  EXPECT_EQ(file.substr(256, 128), encodeRecord(textRecord("")));
  // Records count from 1, so record 5, the first entry, begins at byte 512.
  for (long r = 5; r <= 64; ++r) EXPECT_EQ(file.substr((r - 1) * 128, 128), encodeRecord(freshEntry())) << r;

  EXPECT_EQ(row(1), "===DIALING DIRECTORY  1 ===   Modem dialing command = ATDT");
  EXPECT_EQ(row(2), std::string(27, ' ') + "Long distance service +# =");
  EXPECT_EQ(row(3), std::string(49, ' ') + "-# =");
  EXPECT_EQ(rowText(screen(), 4).substr(0, 79),
            "   Name" + std::string(29, ' ') + "Phone #   Comm Param  Echo Mesg Strip Pace ");
  // The heading row is in reversed colours, the entries below it in the normal ones.
  EXPECT_EQ(screen().colourAt(4, 1).foreground, state().background);
  EXPECT_EQ(screen().colourAt(4, 1).background, state().foreground);
  EXPECT_EQ(screen().colourAt(5, 1).foreground, state().foreground);
  EXPECT_EQ(row(5), " 1-" + std::string(24, '-') + kFreshRowTail);
  EXPECT_EQ(row(19), "15-" + std::string(24, '-') + kFreshRowTail);
  EXPECT_EQ(row(20), "");
  EXPECT_EQ(row(21), "Dial entry #:             | or...     Enter: R to revise or add to directory");
  EXPECT_EQ(row(22), std::string(45, ' ') + "M for manual dialing");
  EXPECT_EQ(row(23), std::string(41, ' ') + "F / B to page through directory");
  EXPECT_EQ(row(24), std::string(45, ' ') + "X to exit to terminal");
  EXPECT_EQ(row(25), std::string(26, ' ') + "| For long distance service, precede entry # with +/-");
  // The prompt "Dial entry #:" is 13 characters long, so the answer begins in column 14.
  EXPECT_EQ(cursor(), std::make_pair(21, 14));
  EXPECT_TRUE(screen().cursorVisible());
  EXPECT_EQ(beeps(), 1u);
}

TEST_F(DialingDirectory, AFileWithoutItsMarkerIsInitialisedInFull) {
  writeDirectory({{7, makeEntry(EntryValues{})}});
  std::string file = readFile("corvane.dir");
  // Spoils the first letter of the marker in the header record. Entry 7 is there to show that the
  // whole file is written anew, not just its header.
  file[0] = 'X';
  writeFile("corvane.dir", file);
  directoryKeys("");
  EXPECT_EQ(readFile("corvane.dir").substr(0, 128), encodeRecord(headerRecord()));
  EXPECT_EQ(recordInFile(recordOfEntry(7)), freshEntry());
}

TEST_F(DialingDirectory, PagesWrapBothWaysAndThePageIsKeptBetweenVisits) {
  // Back from page 1 leads to the last page: 60 entries at 15 a page make four pages, and the
  // fourth begins with entry 46.
  directoryKeys("b\r");
  EXPECT_THAT(row(1), ::testing::StartsWith("===DIALING DIRECTORY  4 ==="));
  EXPECT_THAT(row(5), ::testing::StartsWith("46-"));
  EXPECT_THAT(row(19), ::testing::StartsWith("60-"));
  directoryKeys("x\r");
  EXPECT_EQ(row(1), "===Proceed...");
  directoryKeys("");
  EXPECT_THAT(row(1), ::testing::StartsWith("===DIALING DIRECTORY  4 ==="));
  directoryKeys("f\r");
  EXPECT_THAT(row(1), ::testing::StartsWith("===DIALING DIRECTORY  1 ==="));
  // Two steps on from page 1 reach page 3, whose first entry is 31; capitals work like small
  // letters.
  directoryKeys("F\rF\r");
  EXPECT_THAT(row(5), ::testing::StartsWith("31-"));
}

TEST_F(DialingDirectory, RefusedAnswersBeepAndAreBlanked) {
  // Numbers outside 1 to 60, text that is no number, and prefix signs with nothing after them.
  // None of them may dial or leave the prompt.
  for (const std::string answer : {"0", "61", "abc", "+99", "", "+", "-", "+-"}) {
    platform.bell().clear();
    directoryKeys(answer + "\r");
    EXPECT_EQ(beeps(), 2u) << answer;  // the directory's own beep, then the refusal
    EXPECT_EQ(row(21).substr(0, 33), "Dial entry #:             | or...") << answer;
    EXPECT_EQ(cursor(), std::make_pair(21, 14)) << answer;
    EXPECT_EQ(remote().sentText(), "") << answer;
  }
}

TEST_F(DialingDirectory, DialingAnEntryAppliesItsSettingsAndPlacesTheCall) {
  // The parameters are not set here: 1200,N,8,1 is what EntryValues holds by itself. It differs
  // from the default 300,E,7,1, so the opening below can only come from the entry.
  writeDirectory({{5, entryWith([](EntryValues& v) { v.name = "RIVER BBS"; v.number = "555-0100"; v.echo = "Y"; v.messages = "Y"; v.stripCount = 2; v.stripText = "013/000/010/013/"; v.pacing = "#"; })}});
  directoryKeys("5\r");
  EXPECT_EQ(lastOpenSpec(), "COM1:1200,N,8,1,CS,DS");
  ASSERT_TRUE(remote().spec().has_value());
  EXPECT_TRUE(remote().dtr());
  EXPECT_EQ(remote().sentText(), "ATDT555-0100\r");
  const SessionState& st = state();
  EXPECT_EQ(st.commParams, (CommParams{"1200", "N", "8", "1"}));
  EXPECT_TRUE(st.echoOn);
  EXPECT_TRUE(st.messagesOn);
  EXPECT_EQ(st.stripTable.count, 2);
  // The strip text is read in pairs of codes, what to look for and what to put in its place.
  // 013/000 removes carriage returns, since code 0 stands for nothing; 010/013 turns line feeds
  // into carriage returns.
  EXPECT_EQ(st.stripTable.pairs[0], (StripPair{13, ""}));
  EXPECT_EQ(st.stripTable.pairs[1], (StripPair{10, "\r"}));
  EXPECT_EQ(st.pacingText, "=P#");
  EXPECT_EQ(st.redialNumber, "555-0100");
  // The name is kept at its full field width of 24, padded with blanks.
  EXPECT_EQ(st.dialing.lastName, leftAligned("RIVER BBS", 24));
  EXPECT_EQ(st.dialing.callStart, timeText(clock()));
  EXPECT_EQ(row(1), "===DIALING RIVER BBS");
  EXPECT_EQ(cursor(), std::make_pair(2, 1));
  EXPECT_EQ(row(25).substr(1), kHelpLineText);
}

TEST_F(DialingDirectory, PrefixesGoInFrontInTheirOrderAndNumbersAreRounded) {
  // The three texts after the entries are the dialing command, the + prefix and the - prefix. With
  // both signs the - prefix goes first, so +-7 dials 1-9,777. 2.6 is rounded to entry 3.
  writeDirectory({{3, entryWith([](EntryValues& v) { v.number = "333"; })}, {7, entryWith([](EntryValues& v) { v.number = "777"; })}}, "ATDT", "9,", "1-");
  const struct {
    std::string answer, sent;
  } cases[] = {
      {"7", "ATDT777\r"}, {"+7", "ATDT9,777\r"}, {"-7", "ATDT1-777\r"}, {"+-7", "ATDT1-9,777\r"},
      {"2.6", "ATDT333\r"},
  };
  for (const auto& c : cases) {
    remote().clearSent();
    directoryKeys(c.answer + "\r");
    EXPECT_EQ(remote().sentText(), c.sent) << c.answer;
  }
}

TEST_F(DialingDirectory, FreshAndEmptyNumbersAndTheBaudField) {
  DialEntry empty = entryWith([](EntryValues& v) { v.baud = "300"; });
  // The number is as many characters of the phone field as the length says, so 0 leaves the bare
  // dialing command whatever the field holds.
  empty.phoneLength = 0;
  writeDirectory({{2, empty}});
  directoryKeys("1\r");
  // A fresh entry is not refused: its placeholder of 14 characters is dialled as it stands.
  EXPECT_EQ(remote().sentText(), "ATDT- --- --- ----\r");
  EXPECT_EQ(lastOpenSpec(), "COM1:300,E,7,1,CS,DS");
  remote().clearSent();
  directoryKeys("2\r");
  EXPECT_EQ(remote().sentText(), "ATDT\r");
  EXPECT_EQ(state().commParams.baud(), "300");
}

// Echo and messages each in their own column and to their own setting.
TEST_F(DialingDirectory, EchoAndMessagesAreShownAndAppliedApart) {
  // Exactly one of the two is Y in each case, so a mix-up of the fields, the columns or the
  // settings would show.
  const struct {
    const char *echo, *messages;
  } cases[] = {{"Y", "N"}, {"N", "Y"}};
  for (const auto& c : cases) {
    writeDirectory({{4, entryWith([&](EntryValues& v) { v.echo = c.echo; v.messages = c.messages; })}});
    directoryKeys("");
    // Entries start in row 5, so entry 4 is in row 8.
    EXPECT_EQ(row(8).substr(60, 1), c.echo) << c.echo << c.messages;
    EXPECT_EQ(row(8).substr(65, 1), c.messages) << c.echo << c.messages;
    directoryKeys("4\r");
    EXPECT_EQ(state().echoOn, c.echo == std::string("Y")) << c.echo << c.messages;
    EXPECT_EQ(state().messagesOn, c.messages == std::string("Y")) << c.echo << c.messages;
  }
}

TEST_F(DialingDirectory, StripCodesAbove255CountAsZero) {
  writeDirectory({{1, entryWith([](EntryValues& v) { v.stripCount = 1; v.stripText = "300/010/"; })}});
  directoryKeys("1\r");
  EXPECT_EQ(state().stripTable.count, 1);
  // 300 does not fit a character code and becomes 0, while the 010 beside it is still read as a
  // line feed.
  EXPECT_EQ(state().stripTable.pairs[0], (StripPair{0, "\n"}));
}

TEST_F(DialingDirectory, RefusedSettingsGoToTheRevisionPromptAndLeavingReopensTheLine) {
  writeDirectory({{5, entryWith([](EntryValues& v) { v.parity = "Q"; })}});
  directoryKeys("+5\r");
  EXPECT_EQ(row(20), "*** Invalid parameters for entry #5");
  EXPECT_THAT(row(21), ::testing::StartsWith("Revise/add entry #:       | or..."));
  EXPECT_THAT(row(5), ::testing::StartsWith(" 1-")) << "the directory screen is still shown";
  // The parameters are refused before anything is dialled, and the line is left closed, unlike
  // with bad strip codes, which are found only after it is open.
  EXPECT_FALSE(remote().dtr());
  EXPECT_EQ(remote().sentText(), "");

  // Out of the revision prompt, then out of the directory: the terminal gets a line.
  remote().clearSent();
  // The entry is refused again, the first x leaves the revision prompt, the second the directory,
  // and "hi" is typed at the terminal. It can be sent only if leaving has opened the line again.
  directoryKeys("+5\rx\rx\rhi");
  EXPECT_EQ(row(1), "(line reopened with the default settings)");
  EXPECT_EQ(row(2), "===Proceed...");
  EXPECT_TRUE(remote().dtr());
  EXPECT_EQ(lastOpenSpec(), "COM1:300,E,7,1,CS,DS");
  EXPECT_EQ(remote().sentText(), "hi") << "the terminal goes on with the line";
}

TEST_F(DialingDirectory, NegativeStripCodesAreReportedWithTheLineOpen) {
  // The first pair is good and the second begins with -01. By the time that is found the line is
  // open and echo and the strip count are set, but the dialing command has not gone out.
  writeDirectory({{9, entryWith([](EntryValues& v) { v.echo = "Y"; v.stripCount = 2; v.stripText = "010/013/-01/000/"; })}});
  directoryKeys("9\r");
  EXPECT_EQ(row(20), "*** Invalid stripping for entry #9");
  EXPECT_THAT(row(21), ::testing::StartsWith("Revise/add entry #:"));
  EXPECT_TRUE(remote().dtr());
  EXPECT_EQ(lastOpenSpec(), "COM1:1200,N,8,1,CS,DS");
  EXPECT_TRUE(state().echoOn);
  EXPECT_EQ(state().stripTable.count, 2);
  EXPECT_EQ(remote().sentText(), "");
}

// The entry is named as the user typed it, only the prefix signs taken off: not the
// number it was read as.
TEST_F(DialingDirectory, AnEntryThatFailsIsNamedAsTyped) {
  // Entry 5 fails on its parameters and entry 9 on its strip codes, so both messages are covered.
  writeDirectory({{5, entryWith([](EntryValues& v) { v.parity = "Q"; })},
                  {9, entryWith([](EntryValues& v) { v.stripCount = 1; v.stripText = "-01/000/"; })}});
  // 05 and 4.6 both lead to entry 5, the second by rounding, yet the message repeats the
  // characters typed.
  const struct {
    std::string answer, message;
  } cases[] = {
      {"5", "*** Invalid parameters for entry #5"},    {"+5", "*** Invalid parameters for entry #5"},
      {"+-5", "*** Invalid parameters for entry #5"},  {"05", "*** Invalid parameters for entry #05"},
      {"4.6", "*** Invalid parameters for entry #4.6"}, {"-9", "*** Invalid stripping for entry #9"},
      {"9.", "*** Invalid stripping for entry #9."},
  };
  for (const auto& c : cases) {
    directoryKeys(c.answer + "\r");
    EXPECT_EQ(row(20), c.message) << c.answer;
    EXPECT_THAT(row(21), ::testing::StartsWith("Revise/add entry #:")) << c.answer;
    directoryKeys("x\rx\r");  // out of the revision prompt and the directory
  }
}

TEST_F(DialingDirectory, ManualDialUsesThePrefixesAndTheDefaultSettings) {
  writeDirectory({{1, makeEntry(EntryValues{})}}, "ATDP", "9,", "1-");
  directoryKeys("1\r");  // an entry with other settings first
  // A name left from an earlier call, so that the check below can tell that a manual dial clears
  // it.
  state().dialing.lastName = "someone";
  remote().clearSent();
  // The + is taken off and its prefix 9, put in front; the blank inside the number is sent as
  // typed.
  directoryKeys("m\r+555 0199\r");
  EXPECT_EQ(row(1), "===DIAL PHONE #:+555 0199");
  EXPECT_EQ(remote().sentText(), "ATDP9,555 0199\r");
  EXPECT_EQ(lastOpenSpec(), "COM1:300,E,7,1,CS,DS");
  EXPECT_EQ(state().lineSpec, "COM1:300,E,7,1,CS,DS");
  // The line runs at the default 300 while the parameters shown are still those of entry 1.
  EXPECT_EQ(state().commParams.baud(), "1200") << "the parameters shown stay";
  EXPECT_FALSE(state().echoOn);
  EXPECT_EQ(state().dialing.lastName, "");
  EXPECT_EQ(state().redialNumber, "9,555 0199");
  EXPECT_EQ(cursor(), std::make_pair(2, 1));

  remote().clearSent();
  // An empty number cancels the dial, and the ready marker follows on the next row.
  directoryKeys("M\r\r");
  EXPECT_EQ(row(1), "===DIAL PHONE #:(cancelled)");
  EXPECT_EQ(row(2), "===Proceed...");
  EXPECT_EQ(remote().sentText(), "");
}

// The speed field's four characters: the speeds of older files, and the short forms
// of the speeds past 9600. The file and the listing keep the short form; the line, the
// parameters shown by Alt-P and the time a transmission takes go by the speed.
const struct SpeedCase {
  const char* typed;  // an answer to "Baud rate: "
  const char* field;  // the four characters it is stored and listed as
  const char* speed;  // what the line is opened with
  const char* shown;  // the present parameters Alt-P shows after the dial
} kSpeedCases[] = {
    {"300", " 300", "300", "300,N,8,1,"},        {" 300", " 300", "300", "300,N,8,1,"},
    {"1200", "1200", "1200", "1200,N,8,1"},      {"2400", "2400", "2400", "2400,N,8,1"},
    {"9600", "9600", "9600", "9600,N,8,1"},      {"19k2", "19K2", "19200", "19200,N,8,1"},
    {"38K4", "38K4", "38400", "38400,N,8,1"},    {"57k6", "57K6", "57600", "57600,N,8,1"},
    {"115K", "115K", "115200", "115200,N,8,1"},  {"115k", "115K", "115200", "115200,N,8,1"},
};

TEST_F(DialingDirectory, TheSpeedFieldIsListedAsStoredAndDialledAtItsSpeed) {
  for (const SpeedCase& c : kSpeedCases) {
    writeDirectory({{1, entryWith([&](EntryValues& v) { v.baud = c.field; })}});
    directoryKeys("");
    // Four characters of speed and six for "-N-8-1".
    EXPECT_EQ(row(5).substr(46, 10), c.field + std::string("-N-8-1")) << c.field;
    directoryKeys("1\r");
    EXPECT_EQ(lastOpenSpec(), "COM1:" + std::string(c.speed) + ",N,8,1,CS,DS") << c.field;
    EXPECT_EQ(state().commParams.speed(), std::stol(c.speed)) << c.field;

    keys().pressNow(alt('P'));
    typeAndRun("x");
    EXPECT_EQ(row(rowWith("Present parameters: ")), "Present parameters: " + std::string(c.shown)) << c.field;

    // A text file held by XOFF after its first record: three seconds' worth of bytes
    // remain at the line's speed (6 bytes a minute for each bit/s), half a minute.
    writeFile("F.TXT", std::string(128 + 3 * std::stoul(c.speed), 'x'));
    // The XOFF comes before the transmission starts, so the rest of the file is still waiting when
    // the remaining time is read.
    remote().deliverNow("\x13");
    keys().pressNow(alt('T'));
    typeAndRun("f.txt\r");
    EXPECT_THAT(row(25), ::testing::StartsWith("\x10 Transmitting B:F.TXT (ALT-T to terminate)   min. remain:"));
    // At 1200 the file has 3728 bytes, 128 are gone, and 3600 at 7200 a minute leave 0.5. As the
    // file grows with the speed, each case shows the same figure only if the real speed is used,
    // not the short form.
    EXPECT_EQ(rowText(screen(), 25).substr(73), "  0.5  ") << c.field;
    // The next round dials and transmits again, so this transmission must be over first.
    pressAndRun({alt('O'), alt('T')});  // released, then stopped
    ASSERT_FALSE(state().transmitting) << c.field;
  }
}

TEST_F(DialingDirectory, TheRevisionStoresTheSpeedFieldInCapitals) {
  for (const SpeedCase& c : kSpeedCases) {
    writeDirectory({{2, makeEntry(EntryValues{})}});
    // Entry 2: name and number kept, new parameters (the speed, then the rest kept),
    // everything else kept.
    directoryKeys("r\r2\r\r\rn\r" + std::string(c.typed) + "\r\r\r\r\r\r\r\r\r");
    // The stored field is four characters wide: 300 gets a blank in front, and 19k2 becomes 19K2.
    // Only the line sees 19200.
    EXPECT_EQ(recordInFile(recordOfEntry(2)).baud, c.field) << c.typed;
    EXPECT_EQ(row(6).substr(46, 10), c.field + std::string("-N-8-1")) << c.typed;
    directoryKeys("2\r");
    EXPECT_EQ(lastOpenSpec(), "COM1:" + std::string(c.speed) + ",N,8,1,CS,DS") << c.typed;
  }
}

TEST_F(DialingDirectory, ACaptureInProgressIsClosedAndReopenedAroundIt) {
  writeFile("cap.txt", "before ");
  state().captureOn = true;
  state().captureFileName = "cap.txt";
  // Opened for appending, with text already in the file, so that a reopening that emptied it would
  // show.
  session->captureSlot = files.open("cap.txt", OpenMode::Append);
  directoryKeys("x\r");
  ASSERT_TRUE(session->captureSlot);
  // Writing through the session's own slot shows that it holds an open file again after the visit,
  // not merely that the name was kept.
  session->captureSlot->write("after");
  session->captureSlot->close();
  EXPECT_EQ(readFile("cap.txt"), "before after");
  EXPECT_EQ(readFile("corvane.dir").size(), 8192u);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

class DialingDirectoryEarlier : public DialingFixture {
 protected:
  void SetUp() override { startQuietly(Edition::earlier()); }
};

// The same directory and file; only the ready marker differs.
TEST_F(DialingDirectoryEarlier, WorksAsInTheCurrentEditionWithItsReadyMarker) {
  writeDirectory({{1, entryWith([](EntryValues& v) { v.number = "111"; })}});
  // Neither looking at the directory, nor a cancelled manual dial, nor a call may change the file,
  // so it is compared whole at the end.
  const std::string before = readFile("corvane.dir");
  directoryKeys("x\r");
  EXPECT_EQ(row(1), "===Proceed ...");
  directoryKeys("m\r\r");
  // The cancelled dial takes row 1, so the marker, here with a blank before its dots, moves to row
  // 2.
  EXPECT_EQ(row(2), "===Proceed ...");
  directoryKeys("1\r");
  EXPECT_EQ(remote().sentText(), "ATDT111\r");
  EXPECT_EQ(readFile("corvane.dir"), before);
}

}  // namespace
}  // namespace corvane
