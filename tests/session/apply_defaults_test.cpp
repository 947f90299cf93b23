/*
 * Turns edited tables of default texts into session settings and checks both sides of that step. A
 * case starts from the factory table, overwrites entries by number and runs applyDefaults, which
 * may rewrite an entry in place, fills typed fields in session.defaults and sets working values in
 * session.state. One parameterised list holds the single-apply cases: it compares the listed
 * entries first, then runs the case's own check. The separate tests cover a second apply, the
 * earlier edition, the printer log and the reset of working copies from the defaults.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "headless_fixture.h"
#include "session/defaults_table.h"
#include "session/session.h"

namespace corvane {
namespace {

using Edits = std::vector<std::pair<int, Bytes>>;

// One row of the parameterised list. With an empty entriesAfter no entry is compared, so such a
// case says nothing about how its entries are rewritten.
struct ApplyCase {
  const char* name;
  Edits edits;        // entries changed from the factory table before applying
  Edits entriesAfter; // what those (or other) entries hold afterwards
  std::function<void(const Session&)> check;
};

class ApplyDefaultsTest : public HeadlessFixture {
 protected:
  Session session{platform, Edition::current()};

  // Rebuilds the table on each call, so edits of an earlier call do not add up; session.state is
  // not rebuilt here. All edits are stored before anything is applied, so their order matters only
  // when two name the same entry: the later one wins.
  void applyWith(const Edits& edits) {
    session.defaults = factoryDefaults(session.edition);
    for (const auto& [entry, value] : edits) session.defaults.values[entry] = value;
    applyDefaults(session);
  }
};

class ApplyCases : public ApplyDefaultsTest, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(ApplyCases, NormaliseEntriesAndSetTheSession) {
  const ApplyCase& c = GetParam();
  applyWith(c.edits);
  for (const auto& [entry, value] : c.entriesAfter) EXPECT_EQ(session.defaults.values[entry], value) << "entry " << entry;
  c.check(session);
}

// Fills the table from slot 0 upwards; the list must not be longer than t.pairs. In the cases
// below entries 7, 9 and 11 hold the codes to strip, and 8, 10 and 12 their replacements. A code
// of 0 drops its pair and later pairs move up: 13/32, -1/66 and &H7/65.4 give two pairs, carriage
// return to blank and 7 to "A". A replacement of 0 removes the character, and numbers outside 0 to
// 255 are rewritten as "0".
StripTable stripOf(std::vector<StripPair> pairs) {
  StripTable t;
  for (const auto& p : pairs) t.pairs[static_cast<std::size_t>(t.count++)] = p;
  return t;
}

// The table exists twice, as the default and as the working copy. Applying must leave both equal,
// since a reset later takes the working copy from the default.
void stripTableIs(const Session& s, const StripTable& expected) {
  EXPECT_EQ(s.defaults.defaultStripTable, expected);
  EXPECT_EQ(s.state.stripTable, expected);
}

// The lambda at the end makes each case's name part of the test's name, so names must be unique
// and hold only letters, digits and underscores, or GoogleTest rejects them.
INSTANTIATE_TEST_SUITE_P(
    Entries, ApplyCases,
    ::testing::Values(
        ApplyCase{"FactoryValues", {}, {},
                  [](const Session& s) {
                    EXPECT_EQ(s.state.commParams, (CommParams{"300", "E", "7", "1"}));
                    // The spec is the port, the four parameters joined by commas, then commInit as
                    // it stands: "COM1:" + "300,E,7,1" + ",CS,DS". Because commInit brings its own
                    // leading comma, an empty one leaves no comma at the end.
                    EXPECT_EQ(s.defaults.defaultLineSpec, "COM1:300,E,7,1,CS,DS");
                    EXPECT_EQ(s.state.lineSpec, "COM1:300,E,7,1,CS,DS");
                    EXPECT_FALSE(s.state.echoOn);
                    EXPECT_FALSE(s.state.messagesOn);
                    stripTableIs(s, StripTable{});
                    EXPECT_EQ(s.state.pacingText, "");
                    // The drive is the first character of entry 14 plus a colon, in the case it
                    // was typed: "c" gives "c:" and "A:\DIR" gives "A:", and the entry is
                    // rewritten to match.
                    EXPECT_EQ(s.state.loggedDrive, "B:");
                    EXPECT_EQ(s.state.marginWidth, 70);
                    EXPECT_EQ(s.defaults.screenDumpFile, "B:SCRNDUMP.CVN");
                    EXPECT_EQ(s.defaults.redialDelay, 20);
                    EXPECT_EQ(s.defaults.connectPrompt, "CONNECT");
                    // Works the other way round from echo and messages: N switches the line off,
                    // and "off", capitalised to "OFF", leaves it on.
                    EXPECT_TRUE(s.state.helpLineOn);
                    EXPECT_EQ(s.state.foreground, 7);
                    EXPECT_EQ(s.state.background, 0);
                    EXPECT_EQ(s.state.highlight, 15);
                    EXPECT_EQ(s.defaults.printPort, "LPT1:");
                    EXPECT_EQ(s.defaults.printInit, "");
                    EXPECT_EQ(s.defaults.commPort, "COM1:");
                    EXPECT_TRUE(s.defaults.firstAdapter);
                    EXPECT_EQ(s.defaults.commInit, ",CS,DS");
                    EXPECT_EQ(s.state.modemInit, "");
                    // Takes just the first character: "}}" gives "}" too, though the entry stays
                    // "}}". An empty entry gives an empty text.
                    EXPECT_EQ(s.state.crSubstitute, "}");
                    // The type is matched on the exact text: "ANSI" and "VT100" give Ansi, but
                    // "vt100" and "TTY " with its blank end up as Vt52.
                    EXPECT_EQ(s.state.terminalType, TerminalType::None);
                  }},
        ApplyCase{"EchoLowerCaseY", {{5, "y"}}, {{5, "Y"}},
                  [](const Session& s) {
                    // A single y in either case switches echo on and is stored as "Y"; the longer
                    // "yes" in the next case counts as no and is stored as "N".
                    EXPECT_TRUE(s.defaults.defaultEcho);
                    EXPECT_TRUE(s.state.echoOn);
                  }},
        ApplyCase{"EchoYes", {{5, "yes"}}, {{5, "N"}}, [](const Session& s) { EXPECT_FALSE(s.state.echoOn); }},
        ApplyCase{"MessagesY", {{6, "y"}}, {{6, "Y"}}, [](const Session& s) { EXPECT_TRUE(s.state.messagesOn); }},
        ApplyCase{"MessagesEmpty", {{6, ""}}, {{6, "N"}}, [](const Session& s) { EXPECT_FALSE(s.state.messagesOn); }},
        ApplyCase{"StripCodeAbove255", {{7, "300"}, {8, "65"}}, {{7, "0"}, {8, "65"}},
                  [](const Session& s) { stripTableIs(s, StripTable{}); }},
        ApplyCase{"StripLetters", {{7, "abc"}}, {{7, "0"}}, [](const Session& s) { stripTableIs(s, StripTable{}); }},
        ApplyCase{"StripLineFeedRemoved", {{9, "10"}, {10, "0"}}, {{9, "10"}, {10, "0"}},
                  [](const Session& s) { stripTableIs(s, stripOf({{'\n', ""}})); }},
        ApplyCase{"PairsPackedInOrder", {{7, "13"}, {8, "32"}, {11, "&H7"}, {12, "65.4"}, {9, "-1"}, {10, "66"}},
                  {{7, "13"}, {8, "32"}, {9, "0"}, {10, "66"}, {11, "&H7"}, {12, "65.4"}},
                  [](const Session& s) { stripTableIs(s, stripOf({{'\r', " "}, {'\x07', "A"}})); }},
        ApplyCase{"ReplaceOutOfRange", {{7, "255"}, {8, "256"}}, {{7, "255"}, {8, "0"}},
                  [](const Session& s) { stripTableIs(s, stripOf({{'\xff', ""}})); }},
        ApplyCase{"StripRoundingToZero", {{7, "0.4"}}, {{7, "0"}}, [](const Session& s) { stripTableIs(s, StripTable{}); }},
        ApplyCase{"PacingFive", {{13, "5"}}, {{13, "5"}},
                  [](const Session& s) {
                    EXPECT_EQ(s.defaults.defaultPacing, "=P5");
                    EXPECT_EQ(s.state.pacingText, "=P5");
                  }},
        ApplyCase{"LoggedDriveLetter", {{14, "c"}}, {{14, "c:"}}, [](const Session& s) { EXPECT_EQ(s.state.loggedDrive, "c:"); }},
        ApplyCase{"LoggedDriveWithDirectory", {{14, "A:\\DIR"}}, {{14, "A:"}},
                  [](const Session& s) { EXPECT_EQ(s.state.loggedDrive, "A:"); }},
        ApplyCase{"WholeNumbersRoundedAndHeld", {{15, "70.5"}, {17, "99999"}, {20, "-2.5"}}, {{15, "70.5"}, {17, "99999"}},
                  [](const Session& s) {
                    // Halves round away from zero, so 70.5 becomes 71 and -2.5 becomes -3, and
                    // 99999 is held at 32767, the largest signed 16-bit number. The entries keep
                    // the text as typed.
                    EXPECT_EQ(s.state.marginWidth, 71);
                    EXPECT_EQ(s.defaults.redialDelay, 32767);
                    EXPECT_EQ(s.state.foreground, -3);
                  }},
        ApplyCase{"ColoursTheScreenCannotShowAreKept", {{20, "31"}, {21, "9"}, {22, "40"}}, {},
                  [](const Session& s) {
                    EXPECT_EQ(s.state.foreground, 31);
                    EXPECT_EQ(s.state.background, 9);
                    EXPECT_EQ(s.state.highlight, 40);
                  }},
        ApplyCase{"ConnectPromptKeepsItsCaseUntilTheNextApply", {{18, "connect 1200"}}, {{18, "CONNECT 1200"}},
                  [](const Session& s) { EXPECT_EQ(s.defaults.connectPrompt, "connect 1200"); }},
        ApplyCase{"HelpLineNo", {{19, "n"}}, {{19, "N"}}, [](const Session& s) { EXPECT_FALSE(s.state.helpLineOn); }},
        ApplyCase{"HelpLineAnythingElse", {{19, "off"}}, {{19, "OFF"}}, [](const Session& s) { EXPECT_TRUE(s.state.helpLineOn); }},
        ApplyCase{"PrinterTexts", {{23, "LPT2:"}, {24, "\x1b@"}}, {},
                  [](const Session& s) {
                    EXPECT_EQ(s.defaults.printPort, "LPT2:");
                    EXPECT_EQ(s.defaults.printInit, "\x1b@");
                  }},
        ApplyCase{"SecondPort", {{26, "COM2:"}, {1, "1200"}, {2, "N"}, {3, "8"}, {27, ""}}, {},
                  [](const Session& s) {
                    EXPECT_FALSE(s.defaults.firstAdapter);
                    // Entry 4 was not edited, so the last parameter is still the factory "1".
                    EXPECT_EQ(s.state.lineSpec, "COM2:1200,N,8,1");
                    EXPECT_EQ(s.state.commParams, (CommParams{"1200", "N", "8", "1"}));
                  }},
        ApplyCase{"FirstPortInLowerCaseIsTheSecondAdapter", {{26, "com1:"}}, {{26, "com1:"}},
                  [](const Session& s) {
                    // The port is compared exactly, so lower case is not recognised as the first
                    // adapter, and the spec keeps the spelling given.
                    EXPECT_FALSE(s.defaults.firstAdapter);
                    EXPECT_EQ(s.state.lineSpec, "com1:300,E,7,1,CS,DS");
                  }},
        ApplyCase{"DevicePathWithAndWithoutItsColon", {{26, "/dev/ttyUSB0"}, {27, ""}}, {},
                  [](const Session& s) {
                    // A missing colon is added to the port; the next case shows that one already
                    // there is not doubled.
                    EXPECT_EQ(s.defaults.commPort, "/dev/ttyUSB0:");
                    EXPECT_EQ(s.state.lineSpec, "/dev/ttyUSB0:300,E,7,1");
                  }},
        ApplyCase{"DevicePathWithItsColon", {{26, "/dev/pts/3:"}, {27, ""}}, {},
                  [](const Session& s) { EXPECT_EQ(s.state.lineSpec, "/dev/pts/3:300,E,7,1"); }},
        ApplyCase{"ModemInitWithCarriageReturn", {{28, "ATZ\r"}}, {}, [](const Session& s) { EXPECT_EQ(s.state.modemInit, "ATZ\r"); }},
        ApplyCase{"CrSubstituteFirstCharacterOnly", {{29, "}}"}}, {{29, "}}"}},
                  [](const Session& s) { EXPECT_EQ(s.state.crSubstitute, "}"); }},
        ApplyCase{"CrSubstituteEmpty", {{29, ""}}, {}, [](const Session& s) { EXPECT_EQ(s.state.crSubstitute, ""); }},
        ApplyCase{"TermTypeNone", {{30, "NONE"}}, {}, [](const Session& s) { EXPECT_EQ(s.state.terminalType, TerminalType::None); }},
        ApplyCase{"TermTypeAnsi", {{30, "ANSI"}}, {}, [](const Session& s) { EXPECT_EQ(s.state.terminalType, TerminalType::Ansi); }},
        ApplyCase{"TermTypeVt100", {{30, "VT100"}}, {}, [](const Session& s) { EXPECT_EQ(s.state.terminalType, TerminalType::Ansi); }},
        ApplyCase{"TermTypeVt100LowerCase", {{30, "vt100"}}, {{30, "vt100"}},
                  [](const Session& s) { EXPECT_EQ(s.state.terminalType, TerminalType::Vt52); }},
        ApplyCase{"TermTypeTtyWithBlank", {{30, "TTY "}}, {}, [](const Session& s) { EXPECT_EQ(s.state.terminalType, TerminalType::Vt52); }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(ApplyDefaultsTest, ConnectPromptIsInCapitalsFromTheSecondApply) {
  applyWith({{18, "connect"}});
  // The first apply copies entry 18 into connectPrompt before capitalising the entry, so the
  // capitals reach the prompt only when the entry is read again.
  applyDefaults(session);
  EXPECT_EQ(session.defaults.connectPrompt, "CONNECT");
}

TEST_F(ApplyDefaultsTest, EarlierEditionHasNoTerminalType) {
  Session lite{platform, Edition::earlier()};
  lite.defaults = factoryDefaults(lite.edition);
  ASSERT_EQ(lite.defaults.count, 29);
  lite.defaults.values[30] = "ANSI";  // beyond the table: never looked at
  // Set to something other than None beforehand, so the check below proves that applying writes
  // the field even without an entry 30.
  lite.state.terminalType = TerminalType::Vt52;
  applyDefaults(lite);
  EXPECT_EQ(lite.state.terminalType, TerminalType::None);
  EXPECT_EQ(lite.state.crSubstitute, "}");
}

TEST_F(ApplyDefaultsTest, PrinterWidthIsSetOnThePrintPort) {
  applyWith({{23, "LPT2:"}, {25, "132"}});
  const auto& events = platform.printerLog().events();
  // An assertion, not an expectation, because events[0] is read next and must exist.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, RecordingPrinters::Event::Kind::Width);
  EXPECT_EQ(events[0].name, "LPT2:");
  EXPECT_EQ(events[0].columns, 132);
}

TEST_F(ApplyDefaultsTest, RefusedPrinterWidthIsSkippedAndTheRestApplies) {
  // Each round tries one refused value: a print port that is no printer, then three widths.
  // Entries 28 and 30 come after the width in the table, so their values show that applying went
  // on past the refusal.
  for (const auto& [entry, value] : Edits{{23, "COM1:"}, {25, "0"}, {25, "999"}, {25, "-5"}}) {
    applyWith({{entry, value}, {28, "ATZ\r"}, {30, "ANSI"}});
    EXPECT_TRUE(platform.printerLog().events().empty());
    EXPECT_EQ(session.state.modemInit, "ATZ\r");
    EXPECT_EQ(session.state.terminalType, TerminalType::Ansi);
    EXPECT_EQ(session.state.lineSpec, "COM1:300,E,7,1,CS,DS");
  }
}

TEST_F(ApplyDefaultsTest, ResetRestoresTheWorkingCopiesButNotCommParams) {
  // Values that differ from the factory ones, so a reset that went back to the factory table
  // instead of the applied defaults would fail.
  applyWith({{5, "Y"}, {13, "3"}, {7, "10"}});
  SessionState& s = session.state;
  s.lineSpec = "COM1:1200,N,8,1,CS,DS";
  s.commParams = CommParams{"1200", "N", "8", "1"};
  s.echoOn = false;
  s.messagesOn = true;
  s.stripTable = StripTable{};
  s.pacingText = "=P9";

  resetToDefaults(session);
  EXPECT_EQ(s.lineSpec, "COM1:300,E,7,1,CS,DS");
  EXPECT_TRUE(s.echoOn);
  EXPECT_FALSE(s.messagesOn);
  EXPECT_EQ(s.stripTable, stripOf({{'\n', ""}}));
  EXPECT_EQ(s.pacingText, "=P3");
  // Reset leaves commParams alone, so afterwards they can disagree with lineSpec: here 1200,N,8,1
  // against 300,E,7,1.
  EXPECT_EQ(s.commParams, (CommParams{"1200", "N", "8", "1"}));
}

}  // namespace
}  // namespace corvane
