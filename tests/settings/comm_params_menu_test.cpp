/*
 * Runs the communications menu on queued keys and compares whole rows of the screen, the state and
 * the events the line saw. A choice of speed closes the line, opens it with a new specification
 * and, for 450 bit/s, sends one more switch after the opening. Each test calls ready() first,
 * which builds a session on chosen settings, opens its line and marks where the events of interest
 * begin. The state is looked at beside the line, because resetting to defaults and a refused
 * opening make the two differ.
 */
#include "settings/comm_params_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/small_commands.h"
#include "session/defaults_table.h"
#include "session/screen_text.h"
#include "session/session_fixture.h"
#include "session/status_line.h"

namespace corvane {
namespace {

using namespace pckeys;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const std::string kOptions12 = "   1 -  300,E,7,1  (text)      2 -  300,N,8,1  (binary)";
const std::string kOptions34 = "   3 - 1200,E,7,1  (text)      4 - 1200,N,8,1  (binary)";
const std::string kOptions56 = "   5 -  450,E,7,1  (Text)      6 -  450,N,8,1  (Binary)";
const std::string kOptionF = "               F - reset params to defaults";
const std::string kOptionX = "               X - exit to terminal";

class CommParamsMenu : public SessionFixture {
 protected:
  // The session on the given settings file entries, the line opened with them, the
  // screen blank.
  Session& ready(const Edition& edition = Edition::current(), std::vector<std::pair<int, Bytes>> edits = {}) {
    // The steps depend on each other: the edits go into the table before applyDefaults() makes the
    // line specification from it, and the line is reopened with that, since SetUp() had opened it
    // with another. The bell and the event mark come last, so that nothing done here is counted in
    // a test.
    Session& s = useEdition(edition);
    s.defaults = factoryDefaults(edition);
    for (const auto& [entry, value] : edits) s.defaults.values[entry] = value;
    applyDefaults(s);
    platform.line().closeLine();
    platform.line().openLine(s.state.lineSpec);
    screen().clearScreen();
    platform.bell().clear();
    firstEvent = remote().events().size();
    return s;
  }
  // The menu from Alt-P with these keys.
  void menu(ByteView typed) {
    // The keys have to be queued before the call, because the menu reads them while it runs.
    keys().typeNow(typed);
    commParamsMenu(session());
  }
  // The line events since ready(), as kinds and the device text each open was given.
  std::vector<std::string> lineEvents() {
    std::vector<std::string> out;
    const auto& events = remote().events();
    for (std::size_t i = firstEvent; i < events.size(); ++i) {
      switch (events[i].kind) {
        case LineEvent::Kind::Open: out.push_back("open " + events[i].spec); break;
        case LineEvent::Kind::Close: out.push_back("close"); break;
        case LineEvent::Kind::Set450: out.push_back("450"); break;
        case LineEvent::Kind::Break: out.push_back("break"); break;
      }
    }
    return out;
  }
  std::vector<std::string> rows(int first, int last) {
    std::vector<std::string> out;
    for (int r = first; r <= last; ++r) out.push_back(row(r));
    return out;
  }

  // Index into the remote's whole list of events. Tests move it forward to see just what the next
  // action does to the line.
  std::size_t firstEvent = 0;
};

TEST_F(CommParamsMenu, OptionThreeReopensTheLineAtTwelveHundredAndShowsIt) {
  ready();
  menu("3");
  EXPECT_THAT(rows(1, 21), ElementsAreArray<std::string>({
                               "",
                               "===COMMUNICATIONS PARAMETERS===",
                               "",
                               "Present parameters: 300,E,7,1,",
                               "",
                               "Echo-N Mesg-N Strip-N Pace-N",
                               "",
                               "Options:",
                               kOptions12,
                               kOptions34,
                               kOptions56,
                               kOptionF,
                               kOptionX,
                               "Choose:  3",
                               "",
                               "New Parameters Are: 1200,E,7,1",
                               "",
                               "Echo-N Mesg-N Strip-N Pace-N",
                               "",
                               "===Proceed...",
                               "",
                           }))
      << screenDump();
  EXPECT_EQ(row(25), " " + std::string(kHelpLineText));
  // The one ring belongs to opening the menu with Alt-P; an accepted key adds none.
  EXPECT_EQ(beeps(), 1u);
  // The old opening is closed before the new one is made.
  EXPECT_THAT(lineEvents(), ElementsAre("close", "open COM1:1200,E,7,1,CS,DS"));
  EXPECT_EQ(state().lineSpec, "COM1:1200,E,7,1,CS,DS");
  EXPECT_EQ(state().commParams, (CommParams{"1200", "E", "7", "1"}));
  EXPECT_FALSE(state().rate450);
  // The speed and format in reverse colours, up to their last byte only.
  EXPECT_EQ(screen().colourAt(16, 21), (Colour{0, 7}));
  // The label takes 20 columns and "1200,E,7,1" ten more, so the reverse colours run from 21 to 30
  // and stop there.
  EXPECT_EQ(screen().colourAt(16, 30), (Colour{0, 7}));
  EXPECT_EQ(screen().colourAt(16, 31), (Colour{7, 0}));
  EXPECT_EQ(screen().colourAt(16, 20), (Colour{7, 0}));
  EXPECT_TRUE(screen().cursorVisible());
  EXPECT_EQ(state().savedRow, 21);
  EXPECT_EQ(state().savedColumn, 1);
}

TEST_F(CommParamsMenu, FourFiftyIsSetAfterOpeningAndKeptOnLaterVisitsAndHangUps) {
  ready();
  menu("6");
  // The specification still says 300, as 450 is not a speed it names; the extra switch follows
  // once the line is open. The flag rate450 is what remembers it, and the screen shows 450 in
  // place of the 300.
  EXPECT_THAT(lineEvents(), ElementsAre("close", "open COM1:300,N,8,1,CS,DS", "450"));
  EXPECT_EQ(row(16), "New Parameters Are: 450,N,8,1");
  EXPECT_TRUE(state().rate450);

  menu("x");
  EXPECT_EQ(row(4), "Present parameters: 450,N,8,1");
  EXPECT_THAT(rows(14, 17), ElementsAre("Choose: X", "", "(present parameters still in effect)", "===Proceed..."));

  // Moves the mark so that the close and the two steps seen next are those of the hang-up, which
  // has to repeat the switch to keep the speed.
  firstEvent = remote().events().size();
  hangUp(session());
  EXPECT_THAT(lineEvents(), ElementsAre("close", "open COM1:300,N,8,1,CS,DS", "450"));

  // Option 5 keeps the parity of its own row; 1 ends the 450 bit/s switch.
  menu("5");
  EXPECT_EQ(row(16), "New Parameters Are: 450,E,7,1");
  firstEvent = remote().events().size();
  // Option 1 also opens at 300, so the missing third event is what tells it from option 5.
  menu("1");
  EXPECT_THAT(lineEvents(), ElementsAre("close", "open COM1:300,E,7,1,CS,DS"));
  EXPECT_EQ(row(16), "New Parameters Are: 300,E,7,1,");
  EXPECT_FALSE(state().rate450);
}

TEST_F(CommParamsMenu, ResetToDefaultsLeavesTheLineAndCommParamsAlone) {
  ready();
  menu("4");
  // Set away from their defaults beforehand, so the second row of flags proves that F put them
  // back.
  state().echoOn = true;
  state().messagesOn = true;
  state().pacingText = "=P>";
  firstEvent = remote().events().size();
  menu("f");
  EXPECT_THAT(rows(4, 6), ElementsAre("Present parameters: 1200,N,8,1", "", "Echo-Y Mesg-Y Strip-N Pace-=P>"));
  EXPECT_THAT(rows(14, 20), ElementsAre("Choose: F", "", "Parameters reset to:300,E,7,1,", "",
                                        "Echo-N Mesg-N Strip-N Pace-N", "", "===Proceed..."));
  EXPECT_TRUE(lineEvents().empty());
  // The specification already says 300,E,7,1 while commParams and the open line still stand at
  // 1200,N,8,1. Code that wants the settings in use at this point must not read them from
  // lineSpec.
  EXPECT_EQ(state().lineSpec, "COM1:300,E,7,1,CS,DS");
  EXPECT_EQ(state().commParams, (CommParams{"1200", "N", "8", "1"}));
  EXPECT_TRUE(remote().dtr());
  EXPECT_EQ(remote().spec()->baud, 1200);
}

// Without the flag cleared, the text would still show 450 for a specification of 300.
TEST_F(CommParamsMenu, FAfterFourFiftyShowsTheSpecificationAgain) {
  ready();
  menu("6");
  menu("F");
  EXPECT_EQ(row(16), "Parameters reset to:300,E,7,1,");
  EXPECT_FALSE(state().rate450);
}

TEST_F(CommParamsMenu, OtherKeysOnlyBeep) {
  ready();
  keys().typeNow("z7 0");
  keys().pressNow(alt('P'));
  keys().pressNow(kEnter);
  menu("2");
  // One ring for opening the menu and one for each of z, 7, the space, 0, Alt-P and Enter. The
  // menu stays on its prompt through all of them and then accepts the 2.
  EXPECT_EQ(beeps(), 1u + 6u);
  EXPECT_EQ(row(14), "Choose:  2");
  EXPECT_THAT(lineEvents(), ElementsAre("close", "open COM1:300,N,8,1,CS,DS"));
}

TEST_F(CommParamsMenu, FromTheFilePromptItFollowsTheMessageWithoutTitle) {
  ready();
  printLine(session(), "*** Must use 8 data bits for binary/XMODEM");
  keys().typeNow("4");
  commParamsMenuFromTransfer(session());
  // Called from the transfer prompt the menu neither clears the screen nor rings, since the
  // message above explains why it appears. Without the title, everything stands one row higher, so
  // the result is on row 15, not 16.
  EXPECT_THAT(rows(1, 4), ElementsAre("*** Must use 8 data bits for binary/XMODEM", "",
                                      "Present parameters: 300,E,7,1,", ""));
  EXPECT_EQ(row(15), "New Parameters Are: 1200,N,8,1");
  EXPECT_EQ(beeps(), 0u);
  EXPECT_EQ(state().commParams.dataBits(), "8");
}

TEST_F(CommParamsMenu, StripPairsAndPacingAreListed) {
  // Entries 7-12: the strip and replace codes; 13 the pacing character.
  ready(Edition::current(), {{7, "10"}, {8, "0"}, {9, "13"}, {10, "32"}, {11, "127"}, {12, "255"}, {13, ">"}});
  menu("x");
  // The header counts the pairs, and each pair gets a row of its own, which moves the options down
  // by three, from row 9 to row 12. Codes are padded to three places with blanks, but a
  // replacement code of 0 shows as 000.
  EXPECT_THAT(rows(6, 12), ElementsAre("Echo-N Mesg-N Strip-3 Pace-=P>", "Strip #1 - / 10/000/",
                                       "Strip #2 - / 13/ 32/", "Strip #3 - /127/255/", "", "Options:", kOptions12));
}

TEST_F(CommParamsMenu, TheSpeedFollowsAPortNameOfAnyLength) {
  // Entry 26: the port.
  ready(Edition::current(), {{26, "/dev/ttyUSB0"}});
  // "COM1:" is 5 characters long and this port name 12, without a colon of its own. The speed
  // therefore cannot be taken from a fixed place in the specification.
  menu("3");
  EXPECT_EQ(row(4), "Present parameters: 300,E,7,1,");
  EXPECT_EQ(row(16), "New Parameters Are: 1200,E,7,1");
  EXPECT_THAT(lineEvents(), ElementsAre("close", "open /dev/ttyUSB0:1200,E,7,1,CS,DS"));
}

// Ten characters of the line's specification, or the whole speed and format when a speed of
// five or six digits makes them longer; with "Comm. init." (entry 27) or without.
TEST_F(CommParamsMenu, TheSpeedAndFormatShownAreWholeAtEverySpeed) {
  // For speed 300 the ten characters include the comma before CS. "115200,E,7,1" has 12 and must
  // not be cut to ten. With an empty init text, 300 gives just the nine characters there are.
  const struct {
    const char *speed, *init, *shown;
  } cases[] = {
      {"300", ",CS,DS", "300,E,7,1,"},       {"9600", ",CS,DS", "9600,E,7,1"},
      {"19200", ",CS,DS", "19200,E,7,1"},    {"115200", ",CS,DS", "115200,E,7,1"},
      {"115200", "", "115200,E,7,1"},        {"300", "", "300,E,7,1"},
  };
  for (const auto& c : cases) {
    // Entry 1 is the speed. A new session for each case keeps one case's settings out of the next.
    ready(Edition::current(), {{1, c.speed}, {27, c.init}});
    menu("x");
    EXPECT_EQ(row(4), "Present parameters: " + std::string(c.shown)) << c.speed << c.init;
  }
}

TEST_F(CommParamsMenu, TheEarlierEditionHasFourOptionsAndItsOwnTexts) {
  ready(Edition::earlier());
  // 5 and 6 are not options in this edition, so each beeps; with the ring for opening the menu
  // that makes three.
  menu("56x");
  EXPECT_THAT(rows(8, 16), ElementsAre("Options:", kOptions12, kOptions34, kOptionF, kOptionX, "Choose: X", "",
                                       "(Present parameters still in effect)", "===Proceed ..."));
  EXPECT_EQ(beeps(), 3u);
  EXPECT_TRUE(lineEvents().empty());
  menu("2");
  // One row of options fewer puts the result on row 15.
  EXPECT_EQ(row(15), "New parameters are: 300,N,8,1,");
}

TEST_F(CommParamsMenu, ARefusedSwitchKeepsTheSettingsInEffectAndTheLineClosed) {
  ready();
  // Has to follow ready(), which opens the line itself and would use up the failure meant for the
  // menu.
  remote().failNextOpen(ErrorCondition::BadFileName);
  menu("4");
  // The new settings must not stay in the state when the opening fails: a later hang-up opens with
  // what is recorded here.
  EXPECT_EQ(state().lineSpec, "COM1:300,E,7,1,CS,DS");
  EXPECT_EQ(state().commParams, (CommParams{"300", "E", "7", "1"}));
  EXPECT_TRUE(state().lineLost);
  EXPECT_FALSE(remote().dtr());
  EXPECT_EQ(row(14), "Choose:  4");
  EXPECT_THAT(row(16), ::testing::StartsWith("*** Line not reopened: "));
  EXPECT_THAT(row(25), ::testing::HasSubstr("Line closed: Alt-H tries again"));

  // Alt-H reopens the line with the settings that were in effect.
  firstEvent = remote().events().size();
  hangUp(session());
  // No close comes first, because the refused switch had left the line closed.
  EXPECT_THAT(lineEvents(), ElementsAre("open COM1:300,E,7,1,CS,DS"));
  EXPECT_FALSE(state().lineLost);
}

// A successful switch has to clear lineLost as well as open the line; the flag would otherwise
// outlast the loss.
TEST_F(CommParamsMenu, ASwitchThatWorksAfterARefusalOpensTheLineForTyping) {
  ready();
  remote().failNextOpen(ErrorCondition::DeviceUnavailable);
  menu("4");
  ASSERT_TRUE(state().lineLost);
  menu("4");
  EXPECT_FALSE(state().lineLost);
  EXPECT_TRUE(remote().dtr());
  EXPECT_EQ(remote().spec()->baud, 1200);
}

}  // namespace
}  // namespace corvane
