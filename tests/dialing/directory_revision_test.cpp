// Revising the dialing directory: entries of the page shown, the header records and
// the clear command, each written to corvane.dir at once.
#include "dialing/directory_revision.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dialing_fixture.h"

namespace corvane {
namespace {

using ::testing::StartsWith;

// Types whole answer scripts at the directory's revise command and checks the records that reach
// corvane.dir, the screen rows and the beeps. SetUp puts the same entry at 2, on the first page,
// and at 16, on the second. In a script each \r ends one answer. Enter alone accepts what is
// offered at some questions but counts as empty text for the strip text and the header records, so
// a script has to be matched to the questions one by one.
class DirectoryRevision : public DialingFixture {
 protected:
  void SetUp() override {
    startQuietly();
    board = entryWith([](EntryValues& v) {
      v.name = "OLD BOARD";
      v.number = "555-0100";
      v.echo = "Y";
      v.stripCount = 1;
      v.stripText = "010/013/";
      v.pacing = "#";
    });
    writeDirectory({{16, board}, {2, board}}, "ATDT", "9,", "1-");
  }
  DialEntry board;
};

TEST_F(DirectoryRevision, EnterAtEveryQuestionWritesTheEntryBackUnchanged) {
  const std::string before = readFile("corvane.dir");
  // The Enters after the 2 pass name, number, line settings, echo, messages, strip, pacing and the
  // final check, where Enter counts as yes.
  directoryKeys("r\r2\r\r\r\r\r\r\r\r\r");
  EXPECT_EQ(readFile("corvane.dir"), before);
  EXPECT_THAT(row(21), StartsWith("Dial entry #:")) << "back at the dialing prompt";
}

// The n after the phone number turns down the line settings as a whole and opens their four
// questions: 2400, o, 7 and 2. The y, y, text and y after the messages answer all belong to the
// strip; abc is then typed straight in as the pacing.
TEST_F(DirectoryRevision, EveryQuestionInOrderOnPageTwo) {
  // 3 is not on page 2: refused with a beep, then 16 is revised.
  directoryKeys("f\rr\r3\r16\rNEW BOARD\r555-0199\rn\r2400\ro\r7\r2\ry\rx\ry\ry\r020/000/010/013/\ry\rabc\ry\r");
  const DialEntry e = recordInFile(recordOfEntry(16));
  EXPECT_EQ(e.name, leftAligned("NEW BOARD", 24));
  EXPECT_EQ(e.number(), "555-0199");
  EXPECT_EQ(e.baud, "2400");
  EXPECT_EQ(e.parity, "O");
  EXPECT_EQ(e.dataBits, "7");
  EXPECT_EQ(e.stopBits, "2");
  EXPECT_EQ(e.echo, "Y");
  EXPECT_EQ(e.messages, "N") << "any answer but Y is N";
  // Sixteen characters make two groups of eight, 020/000/ and 010/013/; slashes fill the rest of
  // the 26.
  EXPECT_EQ(e.stripCount, 2);
  EXPECT_EQ(e.stripText, "020/000/010/013///////////");
  EXPECT_EQ(e.pacing, "abc");
  EXPECT_EQ(e.pacingLength, 3);
  EXPECT_EQ(beeps(), 2u);  // the directory's, and the refused 3
  EXPECT_EQ(row(5), "16-" + leftAligned("NEW BOARD", 24) + "  " + rightAligned("555-0199", 14) +
                        "   2400-O-7-2    Y    N    2   p=abc");
}

TEST_F(DirectoryRevision, ARefusedFinalAnswerAsksAgainAndKeepsWhatWasTyped) {
  // The n at the final check goes back to the name, and the Enters of the second round accept
  // SECOND as the name now offered.
  directoryKeys("r\r2\rSECOND\r\r\r\r\r\r\r\rn\r\r\r\r\r\r\r\r\r\r");
  const DialEntry e = recordInFile(recordOfEntry(2));
  EXPECT_EQ(e.name, leftAligned("SECOND", 24));
  EXPECT_EQ(e.number(), "555-0100");
}

TEST_F(DirectoryRevision, TheQuestionsAppearOnRow22AndTheEntryRowFollows) {
  directoryKeys("r\r2\rX\r");
  EXPECT_EQ(row(22), "Phone number:");
  // "Phone number:" takes 13 columns and a blank follows, so the answer starts in column 15.
  EXPECT_EQ(cursor(), std::make_pair(22, 15));
  EXPECT_EQ(row(6), " 2-" + leftAligned("X", 24) + "  " + rightAligned("555-0100", 14) +
                        "   1200-N-8-1    Y    N    1   p=#");
  directoryKeys("r\r2\r\r\r\r\r\rn\r");
  EXPECT_EQ(row(22), "Pacing? p=");
  // substr counts from 0: 70 is the place of the strip count, and 74 below is where p= stood.
  EXPECT_EQ(row(6).substr(70, 1), "N");
  directoryKeys("r\r2\r\r\r\r\r\r\rn\r");
  EXPECT_EQ(row(22), "Is entry #2 ok (y/n)?");
  EXPECT_EQ(row(6).substr(74), "  N");
}

TEST_F(DirectoryRevision, TheStripTextMustCloseItsGroupsOfEight) {
  const struct {
    std::string typed;
    int count;
  } accepted[] = {{"010/013/", 1}, {"", 0}, {"//", 0}, {"001/002/003/004/005/006/", 3}};
  for (const auto& c : accepted) {
    directoryKeys("r\r2\r\r\r\r\r\ry\ry\r" + c.typed + "\ry\r\r\r");
    const DialEntry e = recordInFile(recordOfEntry(2));
    EXPECT_EQ(e.stripCount, c.count) << c.typed;
    std::string filled = c.typed;
    filled.resize(26, '/');
    EXPECT_EQ(e.stripText, filled) << c.typed;
  }
  // 10/13/ is refused with a beep and the old text is offered again; kept with N.
  writeDirectory({{2, board}});
  platform.bell().clear();
  directoryKeys("r\r2\r\r\r\r\r\ry\ry\r10/13/\ry\rn\r\r\r");
  EXPECT_EQ(beeps(), 2u);
  EXPECT_EQ(recordInFile(recordOfEntry(2)), board);
  // Other answers to the first strip question beep and ask again; N turns it off.
  platform.bell().clear();
  directoryKeys("r\r2\r\r\r\r\r\rq\rn\r\r\r");
  EXPECT_EQ(beeps(), 2u);
  EXPECT_EQ(recordInFile(recordOfEntry(2)).stripCount, 0);
  EXPECT_EQ(recordInFile(recordOfEntry(2)).stripText, std::string(26, '/'));
}

TEST_F(DirectoryRevision, PacingAnsweredWithNIsNone) {
  directoryKeys("r\r2\r\r\r\r\r\r\rn\r\r");
  const DialEntry e = recordInFile(recordOfEntry(2));
  EXPECT_EQ(e.pacing, "N  ");
  // The field keeps the typed N as text; the length of 0 is what says there is no pacing.
  EXPECT_EQ(e.pacingLength, 0);
  EXPECT_EQ(row(6).substr(74), "  N");
}

TEST_F(DirectoryRevision, HeaderRecordsTakeTheAnswerEvenAnEmptyOne) {
  directoryKeys("r\rm\r\r");
  EXPECT_EQ(recordInFile(2), textRecord(""));
  EXPECT_EQ(row(1), "===DIALING DIRECTORY  1 ===   Modem dialing command =");
  directoryKeys("r\r+\r8,,\rr\r-\r0-\r");
  EXPECT_EQ(recordInFile(3), textRecord("8,,"));
  EXPECT_EQ(recordInFile(4), textRecord("0-"));
  EXPECT_EQ(row(2), std::string(27, ' ') + "Long distance service +# = 8,,");
  // With no command, a dial sends the number alone, until a clear puts ATDT back.
  directoryKeys("2\r");
  EXPECT_EQ(remote().sentText(), "555-0100\r");
  // Both ends of the range are left empty, so no entry is cleared, yet the y still has the header
  // records rewritten.
  directoryKeys("r\rc\r\r\ry\r");
  EXPECT_EQ(recordInFile(2), textRecord("ATDT"));
}

TEST_F(DirectoryRevision, ClearRangesFollowTheirRules) {
  const struct {
    std::string first, last, sure;
    int firstCleared, lastCleared;  // 0: none
  } cases[] = {
      {"5", "3", "y", 0, 0}, {"", "9", "y", 0, 0}, {"1", "99", "y", 1, 60}, {"2", "16", "n", 0, 0},
      {"2", "16", "y", 2, 16},
  };
  // Rewriting the header depends on the y alone: 5 to 3 clears no entry but still resets it. A
  // last number of 99 is cut to 60. In the range 2 to 16, entries 2 and 16 show that both ends are
  // included, 1 and 60 that entries outside it stay.
  for (const auto& c : cases) {
    writeDirectory({{1, board}, {2, board}, {16, board}, {60, board}}, "ATDX");
    std::string file = readFile("corvane.dir");
    // Offset 152 is byte 24 of record 2, past the end of ATDX; a rewrite of that record blanks it.
    file[128 + 24] = 'z';  // a header record to see rewritten
    writeFile("corvane.dir", file);
    directoryKeys("r\rc\r" + c.first + "\r" + c.last + "\r" + c.sure + "\r");
    for (int n : {1, 2, 16, 60}) {
      const bool cleared = c.firstCleared && n >= c.firstCleared && n <= c.lastCleared;
      EXPECT_EQ(recordInFile(recordOfEntry(n)), cleared ? freshEntry() : board) << c.first << "-" << c.last << " " << n;
    }
    const bool rewritten = c.sure == "y";
    EXPECT_EQ(readFile("corvane.dir")[128 + 24], rewritten ? ' ' : 'z') << c.first << "-" << c.last;
  }
}

}  // namespace
}  // namespace corvane
