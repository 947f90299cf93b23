/*
 * Presses command keys in a running session and checks what each one leaves on the screen, the
 * line, the bell, the printer and the session state. Keys are queued first and the program's loop
 * is then run to handle them, so a command that asks a question finds its answer already waiting.
 * The remote end records the bytes sent and the line's events, and tests clear that record when
 * they need to see one step alone. Many tables run on one session, so later rows can depend on
 * what earlier ones left behind. The last fixture runs the same helpers against the earlier
 * edition.
 */
#include "program/command_keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "program_fixture.h"
#include "session/error_handler.h"
#include "session/status_line.h"

namespace corvane {
namespace {

using namespace pckeys;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class CommandKeys : public ProgramFixture {
 protected:
  void SetUp() override { startQuietly(); }

  std::vector<LineEvent::Kind> lineEventKinds() {
    std::vector<LineEvent::Kind> kinds;
    for (const LineEvent& e : remote().events()) kinds.push_back(e.kind);
    return kinds;
  }
  // The time the bytes of `text` began to go out, searching from `from`.
  Micros sentAt(const std::string& text, size_t& from) {
    const Bytes all = remote().sentText();
    const size_t at = all.find(text, from);
    // EXPECT rather than ASSERT, since gtest's fatal assertions can't be used in a function that
    // returns a value.
    EXPECT_NE(at, Bytes::npos) << text;
    if (at == Bytes::npos) return -1;
    from = at + text.size();
    // An offset in the sent text serves as an index into sent(), which holds one timed entry per
    // byte.
    return remote().sent()[at].time;
  }

  // The texts in which the two editions differ.
  struct EditionTexts {
    std::string proceed, printoutOn, printoutOff, version;
  };
  // Each small command from a cleared screen: what it prints row by row, and how often
  // it beeps. Row 2 can be written on first, to show the blanks a text ends in.
  void expectSmallCommandSequences(const EditionTexts& t) {
    const struct {
      const char* name;
      std::vector<Key> pressed;
      std::string typed;
      std::vector<std::string> rows;
      size_t rings;
      // A trimmed row can't show whether a text ends in a blank. The width alarm case therefore
      // fills row 2 with 79 '#' first: the text and its closing blank cover 37 of them, and 42
      // must be left.
      std::string row2Before = {};
    } cases[] = {
        {"echo", {alt('E')}, "", {"", "===ECHO ON==="}, 1},
        {"printout on and off", {kCtrlPgUp, kCtrlPgUp}, "", {"", t.printoutOn, "", t.printoutOff}, 2},
        {"logged drive",
         {alt('L')},
         "c\r",
         {"", "===SPECIFY LOGGED DRIVE===", "Current default for file specs: B:", "New default: c", t.proceed},
         1},
        {"width alarm",
         {alt('W')},
         "65\r",
         {"===SPECIFY WIDTH ALARM===", "Current setting for right margin: 70 " + std::string(42, '#'),
          "New setting: 65", t.proceed},
         1,
         std::string(79, '#')},
        {"nothing to redial", {alt('Q')}, "", {"(nothing to redial)", t.proceed}, 1},
        {"exit answered no",
         {alt('X')},
         "n",
         {"===EXIT TO DOS===", "", "WARNING!  If you proceed you will terminate the program.",
          "Do you want to do this (y/n)?", t.proceed},
         1},
        {"version", {extended(15)}, "", {t.version}, 0},
        {"break", {extended(117)}, "", {}, 0},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      state().echoOn = false;
      state().loggedDrive = "B:";
      state().marginWidth = 70;
      screen().clearScreen();
      screen().moveCursor(2, 1);
      screen().writeText(c.row2Before);
      screen().moveCursor(1, 1);
      platform.bell().clear();
      for (const Key& k : c.pressed) keys().pressNow(k);
      // This runs the loop even when nothing is typed, which is what handles the keys queued just
      // above.
      typeAndRun(c.typed);
      for (int r = 1; r <= 24; ++r) {
        // Rows beyond the listed ones must be empty, so stray output down to row 24 is caught as
        // well.
        const std::string want = static_cast<size_t>(r) <= c.rows.size() ? c.rows[static_cast<size_t>(r - 1)] : "";
        EXPECT_EQ(row(r), want) << "row " << r << "\n" << screenDump();
      }
      EXPECT_EQ(platform.bell().rings(), c.rings);
    }
  }
};

TEST_F(CommandKeys, TextKeysAreSentAsIfTyped) {
  // The 40 strings lie in groups of ten: plain keys from 0, Alt from 10, Shift from 20 and Ctrl
  // from 30, so Ctrl-F10 is 30 + 9 = 39.
  state().macros.functionKeyStrings[0] = "F1";
  state().macros.functionKeyStrings[10] = "A1";
  state().macros.functionKeyStrings[20] = "S1";
  state().macros.functionKeyStrings[39] = "C10";
  // The digit keys count from 1, with 0 as the tenth: Alt-1 uses entry 0 and Alt-0 entry 9.
  state().macros.tempAltStrings[0] = "one";
  state().macros.tempAltStrings[9] = "ten";
  // The escape strings are split before A to D because those letters are hex digits and would
  // otherwise become part of \x1b. F2 has no string and must send nothing.
  const struct {
    Key key;
    Bytes sent;
  } cases[] = {
      {kUp, "\x1b" "A"}, {kDown, "\x1b" "B"}, {kRight, "\x1b" "C"}, {kLeft, "\x1b" "D"},
      {kDel, "\x7f"},    {fn(1), "F1"},       {altFn(1), "A1"},     {shiftFn(1), "S1"},
      {ctrlFn(10), "C10"}, {altDigit(1), "one"}, {altDigit(0), "ten"}, {fn(2), ""},
  };
  for (const auto& c : cases) {
    remote().clearSent();
    pressAndRun({c.key});
    EXPECT_EQ(remote().sentText(), c.sent) << "scan " << int(c.key.code);
  }
  // An arrow key sends this prefix followed by its own letter, so changing the prefix changes the
  // sequence.
  state().cursorKeyPrefix = "\x1b[";
  remote().clearSent();
  pressAndRun({kUp});
  EXPECT_EQ(remote().sentText(), "\x1b[A");
}

TEST_F(CommandKeys, TextKeysAreEchoed) {
  state().echoOn = true;
  state().macros.functionKeyStrings[2] = "hello";
  pressAndRun({fn(3)});
  EXPECT_EQ(row(2), "hello");
}

TEST_F(CommandKeys, KeysWithoutACommandDoNothing) {
  const Key ignored[] = {extended(1), extended(2), extended(14), extended(57), extended(79), extended(82), extended(118), extended(130),
                         extended(133), extended(200), extended(255)};
  const auto before = screenRows();
  // A copy, so that the state after the keys can be compared with the state before them.
  const SessionState was = state();
  for (const Key& k : ignored) pressAndRun({k});
  EXPECT_EQ(screenRows(), before);
  EXPECT_EQ(remote().sentText(), "");
  EXPECT_EQ(platform.bell().rings(), 0u);
  EXPECT_EQ(state().echoOn, was.echoOn);
  EXPECT_EQ(state().terminalType, was.terminalType);
}

TEST_F(CommandKeys, EchoAndMessagesToggles) {
  // Each row points at the flag its key flips, which lets one loop check both commands. The flags
  // are expected to be off at the start, since the first press must switch on.
  const struct {
    Key key;
    const char* on;
    const char* off;
    bool SessionState::*flag;
  } toggles[] = {{alt('E'), "===ECHO ON===", "===ECHO OFF===", &SessionState::echoOn},
                 {alt('M'), "===MESSAGES ON===", "===MESSAGES OFF===", &SessionState::messagesOn}};
  for (const auto& t : toggles) {
    screen().clearScreen();
    platform.bell().clear();
    pressAndRun({t.key});
    EXPECT_TRUE(state().*t.flag);
    pressAndRun({t.key});
    EXPECT_FALSE(state().*t.flag);
    EXPECT_THAT(screenRows(), ::testing::IsSupersetOf({"", t.on, t.off}));
    EXPECT_EQ(row(2), t.on);  // after the empty line
    EXPECT_EQ(row(4), t.off);
    EXPECT_EQ(platform.bell().rings(), 2u);
  }
}

TEST_F(CommandKeys, PrintoutToggleOpensAndClosesThePrinter) {
  session->defaults.printInit = "\x1b" "E";
  // Both keys run the same command, and each gets a full round of switching on and off.
  for (const Key toggle : {kCtrlPgUp, kCtrlPrtSc}) {
    platform.printerLog().clear();
    pressAndRun({toggle});
    EXPECT_TRUE(state().printoutActive);
    EXPECT_EQ(platform.printerLog().openCount(), 1);
    EXPECT_EQ(platform.printerLog().output("LPT1:"), "\x1b" "E");
    EXPECT_GT(rowWith("===Printout ON ==="), 0);
    // Switching off must also empty the buffer of a line that has not ended, or the text would
    // turn up at the start of the next printout.
    state().printBuffer = "a line not yet ended";
    pressAndRun({toggle});
    EXPECT_FALSE(state().printoutActive);
    EXPECT_EQ(state().printBuffer, "");
    EXPECT_EQ(platform.printerLog().openCount(), 0);
    EXPECT_GT(rowWith("===Printout OFF==="), 0);
  }
}

TEST_F(CommandKeys, HangUpReopensTheLineAndResetsTheModemInTime) {
  state().modemInit = "ATE1";
  remote().clearSent();
  // The log already holds events from before the key, so the check below looks only at those added
  // after this count.
  const size_t eventsBefore = remote().events().size();
  const Micros start = now();
  pressAndRun({alt('H')});
  EXPECT_EQ(remote().sentText(), " +++ATZ\rATE1\r");
  size_t from = 0;
  // The variables in one declaration are initialised from left to right, so each search starts
  // where the previous one stopped. This also proves the order of the four texts.
  const Micros space = sentAt(" ", from), plus = sentAt("+++", from), atz = sentAt("ATZ\r", from),
               init = sentAt("ATE1\r", from);
  EXPECT_EQ(space, start);
  // A modem takes "+++" as its escape only with about a second of silence on both sides, so
  // neither pause may fall below one second.
  EXPECT_GE(plus - space, seconds(1));
  EXPECT_LE(plus - space, seconds(2.1));
  EXPECT_GE(atz - plus, seconds(1));
  EXPECT_LE(atz - plus, seconds(2.1));
  EXPECT_EQ(init, atz);
  std::vector<LineEvent> events(remote().events().begin() + static_cast<long>(eventsBefore), remote().events().end());
  // Has to be an ASSERT, because the lines below index both events.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, LineEvent::Kind::Close);
  EXPECT_EQ(events[1].kind, LineEvent::Kind::Open);
  EXPECT_EQ(events[1].spec, "COM1:300,E,7,1,CS,DS");
  EXPECT_EQ(events[1].time, start);  // no pause between closing and opening
  EXPECT_EQ(platform.bell().rings(), 0u);
  EXPECT_EQ(row(2), "");  // no message
}

TEST_F(CommandKeys, HangUpAt450BitsPerSecondStaysThere) {
  for (const bool rate450 : {false, true}) {
    state().rate450 = rate450;
    pressAndRun({alt('H')});
    // Stops the test before back() is called on an empty list.
    ASSERT_FALSE(remote().events().empty());
    EXPECT_EQ(remote().events().back().kind == LineEvent::Kind::Set450, rate450);
  }
}

// The adapter is unplugged: the program says so once, keeps running with the line
// closed (typed keys and line commands only beep), Alt-H says when the device is still
// missing, and once it is back Alt-H reopens it and everything goes on as usual.
TEST_F(CommandKeys, LostLineStaysClosedUntilItOpensAgain) {
  platform.setAloneLimit(seconds(3));
  remote().deliverNow("last words");
  // Two faults are needed: this one makes opening the device fail until it is cleared, and the
  // next one breaks the line that is open now.
  remote().failDevice("/dev/ttyS0", ErrorCondition::DeviceUnavailable, ENOENT);
  remote().failNextPending(ErrorCondition::DeviceIoError);
  runLoop();
  EXPECT_THAT(row(25), HasSubstr(kLineLostText));
  EXPECT_FALSE(remote().isOpen());

  platform.bell().clear();
  typeAndRun("ab");
  pressAndRun({extended(117)});  // break
  EXPECT_EQ(remote().sentText(), "");
  // One beep each for "a", "b" and the break, none of which reaches the closed line.
  EXPECT_EQ(platform.bell().rings(), 3u);

  pressAndRun({alt('H')});
  EXPECT_NE(rowWith("*** Line not reopened: scripted device failure: /dev/ttyS0"), 0);
  EXPECT_THAT(row(25), HasSubstr(kLineAwaitedText));
  EXPECT_FALSE(remote().isOpen());

  // Clearing the fault alone doesn't reopen the line; the Alt-H that follows does.
  remote().clearDeviceFaults();
  keys().pressNow(alt('H'));
  runLoop();
  EXPECT_TRUE(remote().isOpen());
  EXPECT_THAT(row(25), Not(HasSubstr("Line")));
  remote().clearSent();
  typeAndRun("ok");
  EXPECT_EQ(remote().sentText(), "ok");
}

TEST_F(CommandKeys, BreakSignal) {
  pressAndRun({extended(117)});
  EXPECT_EQ(remote().events().back().kind, LineEvent::Kind::Break);
  EXPECT_EQ(row(2), "");
}

TEST_F(CommandKeys, ExitQuestionAnsweredYesEndsTheProgram) {
  for (const char yes : {'y', 'Y'}) {
    // Leaving the program drops DTR, so each round opens the line afresh; otherwise the second
    // round would find DTR already low and its last check would prove nothing.
    remote().openLine("COM1:300,E,7,1,CS,DS");
    keys().pressNow(alt('X'));
    keys().typeNow(std::string(1, yes));
    const auto exit = runLoopToExit();
    // The exit value is read through `exit->` below, so the test must stop here if the loop ended
    // without one.
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->status, kExitNormal);
    EXPECT_THAT(screenRows(), ::testing::IsSupersetOf({"===EXIT TO DOS===",
                                                      "WARNING!  If you proceed you will terminate the program.",
                                                      "Do you want to do this (y/n)?", "(returning to DOS)"}));
    EXPECT_EQ(row(1), "===EXIT TO DOS===");
    EXPECT_EQ(row(2), "");
    EXPECT_EQ(row(4), "Do you want to do this (y/n)?");
    EXPECT_EQ(row(5), "");
    EXPECT_EQ(row(6), "(returning to DOS)");
    EXPECT_FALSE(remote().dtr());
  }
}

TEST_F(CommandKeys, ExitQuestionAnsweredOtherwiseGoesOn) {
  // Only the characters y and Y confirm. The last two keys carry a Y as a key code instead of a
  // character, and must count as a no.
  for (const Key no : {plain('n'), plain('x'), kEnter, alt('Y'), extended('Y')}) {
    keys().pressNow(alt('X'));
    keys().pressNow(no);
    // The "q" reaching the line shows that the program is back to handling typed text after the
    // refusal.
    keys().typeNow("q");
    ASSERT_FALSE(runLoopToExit());
    EXPECT_EQ(row(1), "===EXIT TO DOS===");
    EXPECT_EQ(row(5), "===Proceed...");
    EXPECT_EQ(remote().sentText(), "q");
    EXPECT_TRUE(remote().dtr());
    remote().clearSent();
  }
}

TEST_F(CommandKeys, LoggedDriveTakesTheFirstCharacterAsTyped) {
  const struct {
    const char* typed;
    // The rows build on each other: an empty answer keeps the drive of the row before, here "5:".
    // Of "#x" only the "#" is used, and letters keep their case.
    const char* drive;
  } cases[] = {{"a\r", "a:"}, {"C\r", "C:"}, {"5\r", "5:"}, {"\r", "5:"}, {"#x\r", "#:"}};
  for (const auto& c : cases) {
    screen().clearScreen();
    const Bytes before = state().loggedDrive;
    keys().pressNow(alt('L'));
    typeAndRun(c.typed);
    EXPECT_EQ(state().loggedDrive, c.drive) << c.typed;
    EXPECT_EQ(row(2), "===SPECIFY LOGGED DRIVE===");
    EXPECT_EQ(row(3), "Current default for file specs: " + before);
    // The prompt ends in a blank that row() would trim after an empty answer, so the whole row is
    // read and cut to the prompt's 13 characters.
    EXPECT_EQ(rowText(screen(), 4).substr(0, 13), "New default: ");
    EXPECT_EQ(row(5), "===Proceed...");
  }
}

TEST_F(CommandKeys, WidthAlarmTakesTheNumberAtTheStart) {
  const struct {
    const char* typed;
    int width;
  } cases[] = {{"55\r", 55}, {"\r", 55}, {"ab\r", 0}, {"7x\r", 7}, {"100\r", 100}, {"x12\r", 0}};
  for (const auto& c : cases) {
    screen().clearScreen();
    const int before = state().marginWidth;
    keys().pressNow(alt('W'));
    typeAndRun(c.typed);
    EXPECT_EQ(state().marginWidth, c.width) << c.typed;
    EXPECT_EQ(row(1), "===SPECIFY WIDTH ALARM===");
    EXPECT_EQ(row(2), "Current setting for right margin: " + std::to_string(before));
    EXPECT_EQ(rowText(screen(), 3).substr(0, 13), "New setting: ");
    EXPECT_EQ(row(4), "===Proceed...");
  }
}

TEST_F(CommandKeys, ClearScreenVersionAndNothingToRedial) {
  pressAndRun({extended(15)});
  EXPECT_EQ(row(2), "840120");
  pressAndRun({alt('C')});
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(row(r), "") << r;
  // Clearing leaves the cursor on row 2, which is why the redial message below is expected there
  // and not on row 1.
  EXPECT_EQ(screen().cursorRow(), 2);
  EXPECT_EQ(screen().cursorColumn(), 1);
  EXPECT_EQ(row(25).substr(1), kHelpLineText);
  pressAndRun({alt('Q')});
  EXPECT_EQ(row(2), "(nothing to redial)");
  EXPECT_EQ(row(3), "===Proceed...");
  // The single beep belongs to the redial message; showing the version and clearing the screen are
  // silent.
  EXPECT_EQ(platform.bell().rings(), 1u);
}

TEST_F(CommandKeys, TerminalTypeColumnsAndSummary) {
  state().terminalType = TerminalType::None;
  pressAndRun({alt('O')});
  EXPECT_EQ(state().terminalType, TerminalType::Vt52);
  pressAndRun({alt('A')});
  EXPECT_EQ(screen().width(), 40);
  EXPECT_FALSE(state().wideScreen);
  pressAndRun({alt('A')});
  EXPECT_EQ(screen().width(), 80);
  EXPECT_TRUE(state().wideScreen);
  pressAndRun({kHome});
  // Offset 39 is column 40, the first cell inside the box's frame.
  EXPECT_EQ(rowText(screen(), 2).substr(39, 38), "  ===CORVANE III  COMMAND SUMMARY===  ");
}

// Alt-O goes round the four emulations, naming each on row 25; the arrow keys and the
// help text follow the one chosen.
TEST_F(CommandKeys, AltOCyclesTheFourEmulationsWithANote) {
  state().terminalType = TerminalType::None;
  // The order of the rows is the order of the cycle, as each press moves on from the type the
  // previous row reached. Back at None the arrow key sends its bare letter, with no prefix.
  const struct {
    TerminalType type;
    const char* note;
    Bytes up;
  } steps[] = {
      {TerminalType::Vt52, "Emulation: VT52", "\x1b" "A"},
      {TerminalType::Ansi, "Emulation: ANSI", "\x1b[A"},
      {TerminalType::Vt220, "Emulation: VT220 (UTF-8)", "\x1b[A"},
      {TerminalType::None, "Emulation: TTY", "A"},
  };
  for (const auto& step : steps) {
    pressAndRun({alt('O')});
    EXPECT_EQ(state().terminalType, step.type) << step.note;
    EXPECT_THAT(row(25), HasSubstr(step.note));
    remote().clearSent();
    pressAndRun({kUp});
    EXPECT_EQ(remote().sentText(), step.up) << step.note;
  }
}

// In VT220 the editing keys go to the remote side; F12 shows the command summary in
// every emulation, Home only outside VT220.
TEST_F(CommandKeys, Vt220SendsTheEditingKeysAndF12ShowsTheSummary) {
  const Key f12 = Key::scan(scan::F12);
  for (TerminalType type : {TerminalType::Ansi, TerminalType::Vt220}) {
    state().terminalType = type;
    screen().clearScreen();
    remote().clearSent();
    if (type == TerminalType::Vt220) {
      // These six keys are sent as sequences in the order pressed, and the empty row 2 checked
      // below shows that Home drew no summary.
      pressAndRun({kHome, kEnd, kIns, kPgUp, kPgDn, kDel});
      EXPECT_EQ(remote().sentText(), "\x1b[H\x1b[F\x1b[2~\x1b[5~\x1b[6~\x1b[3~");
      EXPECT_EQ(row(2), "") << "no command ran";
    } else {
      pressAndRun({kHome});
      EXPECT_EQ(rowText(screen(), 2).substr(39, 38), "  ===CORVANE III  COMMAND SUMMARY===  ");
    }
    // In the ANSI round Home has just drawn the same box, so without this the check on F12 would
    // pass on what was left of it.
    screen().clearScreen();
    pressAndRun({f12});
    EXPECT_EQ(rowText(screen(), 2).substr(39, 38), "  ===CORVANE III  COMMAND SUMMARY===  ") << int(type);
  }
}

TEST_F(CommandKeys, SmallCommandsPrintAndBeepInTheirOrder) {
  // The texts go by position: proceed, printout on, printout off, version.
  expectSmallCommandSequences({"===Proceed...", "===Printout ON ===", "===Printout OFF===", "840120"});
}

TEST_F(CommandKeys, CommandRemembersWhereTheTerminalTextStood) {
  // The position is saved before the command prints, so it must still be (7, 12) although the echo
  // message moves the cursor.
  screen().moveCursor(7, 12);
  pressAndRun({alt('E')});
  EXPECT_EQ(state().savedRow, 7);
  EXPECT_EQ(state().savedColumn, 12);
}

class EarlierEditionKeys : public CommandKeys {
 protected:
  // Replaces the base class's SetUp, so the session is started once, with the earlier edition in
  // place from the beginning.
  void SetUp() override { startQuietly(Edition::earlier()); }
};

TEST_F(EarlierEditionKeys, KeysOfMissingFeaturesDoNothing) {
  const Key ignored[] = {extended(119), alt('A'), alt('G'), alt('H'), alt('I'), alt('O'), alt('U'), kUp, kDown, kDel};
  const auto before = screenRows();
  // An unchanged count shows that Alt-H neither closed nor reopened the line here.
  const size_t events = remote().events().size();
  for (const Key& k : ignored) pressAndRun({k});
  EXPECT_EQ(screenRows(), before);
  EXPECT_EQ(remote().sentText(), "");
  EXPECT_EQ(remote().events().size(), events);
  EXPECT_EQ(screen().width(), 80);
}

TEST_F(EarlierEditionKeys, LeftAndRightAreTheConsoleCursorCodes) {
  state().echoOn = true;
  typeAndRun("abc");
  pressAndRun({kLeft, kLeft});
  // "abc" takes the cursor from column 1 to 4, two steps left bring it to 2, and the step right
  // below to 3.
  EXPECT_EQ(screen().cursorColumn(), 2);
  pressAndRun({kRight});
  EXPECT_EQ(screen().cursorColumn(), 3);
  EXPECT_EQ(remote().sentText(), "abc\x1d\x1d\x1c");
  // The typed column counts characters sent and not the cursor's place: three letters and three
  // cursor codes make 6.
  EXPECT_EQ(state().typedColumn, 6);
}

// xterm's F12 is Shift-F2 there, as before F12 had a key of its own.
TEST_F(EarlierEditionKeys, F12SendsTheStringOfShiftF2) {
  // The Shift group starts at entry 20, so Shift-F2 is entry 21.
  state().macros.functionKeyStrings[21] = "S2";
  pressAndRun({Key::scan(scan::F12)});
  EXPECT_EQ(remote().sentText(), "S2");
}

TEST_F(EarlierEditionKeys, SmallCommandsPrintTheEarlierTexts) {
  expectSmallCommandSequences({"===Proceed ...", "===PRINTOUT ON===", "===PRINTOUT OFF===", "830326"});
}

TEST_F(EarlierEditionKeys, VersionAndPrintoutTexts) {
  pressAndRun({extended(15), kCtrlPgUp, kCtrlPgUp});
  EXPECT_GT(rowWith("830326"), 0);
  EXPECT_GT(rowWith("===PRINTOUT ON==="), 0);
  EXPECT_GT(rowWith("===PRINTOUT OFF==="), 0);
}

}  // namespace
}  // namespace corvane
