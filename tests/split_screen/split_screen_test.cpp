/*
 * Drives the split-screen mode through simulated keys and received text, then checks the screen
 * rows, the session state and the bytes sent. With the mode on, keys build up in splitLine and
 * show on row 25 at splitColumn, and nothing goes out until Enter sends the line whole. Received
 * text and messages go to the position kept in savedRow and savedColumn, after which the cursor
 * returns to the typing line. The two positions must not disturb each other, so many tests type
 * "ab", let something happen above, and expect the cursor still at row 25, column 3. Line length
 * and typing column are counted separately, which the macro and limit tests depend on.
 */
#include "split_screen/split_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fault_file_system.h"
#include "platform/scan_codes.h"
#include "program/program_fixture.h"
#include "session/status_line.h"
#include "session/error_handler.h"

#include <cerrno>

namespace corvane {
namespace {

using namespace pckeys;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;

// One key toggles the mode: the first press turns it on, the next turns it off.
const Key kCtrlHome = Key::scan(scan::CtrlHome);

class SplitScreen : public ProgramFixture {
 protected:
  // Row 25 blank (no help line) and no margin bell, unless a test wants them.
  void SetUp() override {
    // The order matters: the help line is switched off before the status line is redrawn, so row
    // 25 starts blank. The cursor is put at row 3 last, which fixes the rows the tests expect: the
    // "On" message on row 4 and received text from row 5, column 1.
    startQuietly();
    state().helpLineOn = false;
    state().marginWidth = 0;
    drawStatusLine(*session);
    screen().moveCursor(3, 1);
  }
  // Turning the mode on rings the bell once; clearing it lets the tests count rings from zero.
  void splitOn() {
    pressAndRun({kCtrlHome});
    platform.bell().clear();
  }
  std::pair<int, int> cursorAt() { return {screen().cursorRow(), screen().cursorColumn()}; }
  // Both ends are included, so rows(3, 5) gives three rows.
  std::vector<std::string> rows(int first, int last) {
    std::vector<std::string> out;
    for (int r = first; r <= last; ++r) out.push_back(row(r));
    return out;
  }
};

TEST_F(SplitScreen, TurningOnWritesTheMessageAndPutsTheCursorOnRow25) {
  pressAndRun({kCtrlHome});
  EXPECT_TRUE(state().splitScreenOn);
  EXPECT_THAT(rows(3, 5), ElementsAre("", "===Split Screen Operation On", ""));
  EXPECT_EQ(platform.bell().rings(), 1u);
  EXPECT_EQ(cursorAt(), std::make_pair(25, 1));
  EXPECT_TRUE(screen().cursorVisible());
  // The message ends with a line break, so the receive position is the start of the row below it.
  EXPECT_EQ(state().savedRow, 5);
  EXPECT_EQ(state().savedColumn, 1);
  EXPECT_EQ(state().splitColumn, 1);
}

TEST_F(SplitScreen, TypingGoesOverTheHelpLineUntilTheFirstLineIsSent) {
  state().helpLineOn = true;
  drawStatusLine(*session);
  splitOn();
  typeAndRun("dir");
  EXPECT_EQ(row(25), "dirrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help");
  typeAndRun("\r");
  EXPECT_EQ(row(25), "");
}

TEST_F(SplitScreen, EnterSendsTheWholeLineInOneWriteAndBlanksRow25) {
  splitOn();
  const Micros start = now();
  typeIn(millis(100), "d");
  typeIn(millis(200), "i");
  typeIn(millis(300), "r");
  runLoop();
  EXPECT_EQ(remote().sentText(), "");
  EXPECT_EQ(row(25), "dir");
  EXPECT_EQ(cursorAt(), std::make_pair(25, 4));
  typeIn(millis(100), "\r");
  runLoop();
  EXPECT_EQ(remote().sentText(), "dir\r");
  // typeIn counts from the current time: the first loop ends with the "r" at 300 ms, so Enter
  // falls at 400 ms. All four bytes carrying that time shows that the letters were held back until
  // then.
  EXPECT_THAT(remote().sent(), Each(Field(&SentByte::time, start + millis(400))));
  EXPECT_EQ(row(25), "");
  EXPECT_EQ(cursorAt(), std::make_pair(25, 1));
  EXPECT_TRUE(screen().cursorVisible());
  EXPECT_TRUE(state().splitLine.empty());
  EXPECT_EQ(state().splitColumn, 1);  // the next pass of the loop
}

TEST_F(SplitScreen, EscapeClearsAndBackspaceTakesBackButNotBeforeColumnOne) {
  splitOn();
  // The two leading Backspaces meet an empty line at column 1 and change nothing; the last one
  // removes the "c".
  typeAndRun("\b\babc\b");
  EXPECT_EQ(row(25), "ab");
  EXPECT_EQ(state().splitLine, "ab");
  EXPECT_EQ(cursorAt(), std::make_pair(25, 3));
  typeAndRun("\x1b");
  EXPECT_EQ(row(25), "");
  EXPECT_EQ(state().splitLine, "");
  EXPECT_EQ(cursorAt(), std::make_pair(25, 1));
  typeAndRun("\b");
  EXPECT_EQ(state().splitColumn, 1);
  EXPECT_EQ(remote().sentText(), "");
  EXPECT_EQ(platform.bell().rings(), 0u);
}

TEST_F(SplitScreen, AMacroStringIsOneKeyText) {
  state().macros.functionKeyStrings[0] = "hello";
  splitOn();
  typeAndRun("a");
  pressAndRun({fn(1)});
  typeAndRun("b");
  EXPECT_EQ(state().splitLine, "ahellob");
  // A key text moves the column by one however long it is: "a" gives 2, "hello" 3 and "b" 4, while
  // the line holds seven bytes.
  EXPECT_EQ(state().splitColumn, 4);
  // Each key text is written from its column: "b" lands on the "e".
  EXPECT_EQ(row(25), "ahbllo");
  typeAndRun("\r");
  EXPECT_EQ(remote().sentText(), "ahellob\r");
}

TEST_F(SplitScreen, WithLocalEchoTheTypingLineShowsEachKeyOnce) {
  state().echoOn = true;
  state().macros.functionKeyStrings[0] = "hello";
  splitOn();
  deliverIn(0, "received");
  typeAndRun("ok");
  EXPECT_EQ(row(25), "ok");
  pressAndRun({fn(1)});
  EXPECT_EQ(row(25), "okhello");
  typeAndRun("!");  // one column per key text: over the "e"
  EXPECT_EQ(row(25), "okh!llo");
  // Each Backspace erases one cell, the last one at column 1 nothing, and nothing above row 25.
  typeAndRun("\b");
  EXPECT_EQ(row(25), "okh llo");
  typeAndRun("\b\b\b\b");
  EXPECT_EQ(row(25), "    llo");
  // Backspace takes one byte and one column, and does nothing at column 1. After "okhello!" the
  // column is 5, so of the five Backspaces four take "!", "o", "l" and "l", and the fifth is
  // ignored. Bytes can thus remain in the line with the cursor at column 1, and the next typing is
  // added after them.
  EXPECT_EQ(state().splitLine, "okhe");
  EXPECT_EQ(cursorAt(), std::make_pair(25, 1));
  EXPECT_EQ(row(5), "received");
  EXPECT_EQ(row(24), "");
  typeAndRun("go\r");
  EXPECT_EQ(remote().sentText(), "okhego\r");
}

TEST_F(SplitScreen, ReceivedTextGoesOnAtTheReceivePositionWhileTheUserTypes) {
  splitOn();
  typeIn(millis(100), "ab");
  deliverIn(millis(200), "Hello\r\nWor");
  typeIn(millis(300), "c");
  deliverIn(millis(400), "ld");
  runLoop();
  EXPECT_THAT(rows(5, 7), ElementsAre("Hello", "World", ""));
  EXPECT_EQ(row(25), "abc");
  EXPECT_EQ(cursorAt(), std::make_pair(25, 4));
  // "World" fills columns 1 to 5 of row 6, so the next received byte belongs at column 6, although
  // "c" was typed between its two parts.
  EXPECT_EQ(state().savedRow, 6);
  EXPECT_EQ(state().savedColumn, 6);
  EXPECT_EQ(remote().sentText(), "");
}

TEST_F(SplitScreen, ACommandPrintsWhereTheReceivedTextStandsAndTheTypingLineStays) {
  splitOn();
  typeAndRun("ab");
  deliverIn(0, "Hi");
  runLoop();
  pressAndRun({alt('E')});
  // The command's message starts on a fresh row below "Hi" and ends with a line break, which moves
  // the receive position to row 7.
  EXPECT_THAT(rows(5, 7), ElementsAre("Hi", "===ECHO ON===", ""));
  EXPECT_EQ(state().savedRow, 7);
  EXPECT_EQ(cursorAt(), std::make_pair(25, 3));
  deliverIn(0, "there");
  runLoop();
  EXPECT_EQ(row(7), "there");
  EXPECT_EQ(state().splitLine, "ab");
}

// A failure of the incoming path (here the line lost, then a full disk under capture)
// is reported where the received text stands, and the typing line stays as it was.
TEST_F(SplitScreen, AFailureOfTheIncomingPathLeavesTheTypingLineAlone) {
  splitOn();
  typeAndRun("ab");
  deliverIn(0, "Hi");
  runLoop();
  platform.setAloneLimit(seconds(3));
  remote().failDevice("/dev/ttyS0", ErrorCondition::DeviceUnavailable, ENOENT);
  remote().failNextPending(ErrorCondition::DeviceIoError);
  runLoop();
  EXPECT_EQ(row(5), "Hi<<>>");
  EXPECT_THAT(row(25), HasSubstr(kLineLostText));
  EXPECT_EQ(cursorAt(), std::make_pair(25, 3));
  EXPECT_EQ(state().splitLine, "ab");
  remote().clearDeviceFaults();
  pressAndRun({alt('H')});
  deliverIn(0, "there");
  runLoop();
  // The new text follows directly on the marks left by the failure, so the receive position
  // outlived both the lost line and the message on row 25.
  EXPECT_EQ(row(5), "Hi<<>>there");
  EXPECT_EQ(cursorAt(), std::make_pair(25, 3));
}

TEST_F(SplitScreen, AFullDiskUnderCaptureIsReportedWithTheReceivedText) {
  FaultFileSystem disk{realFiles};
  useFileSystem(disk);
  // Capture is started before the split screen goes on, so the file name answers the prompt and
  // does not end up in the typing line.
  keys().pressNow(alt('R'));
  keys().typeNow("cap.txt\r");
  runLoop();
  ASSERT_TRUE(state().captureOn);
  splitOn();
  typeAndRun("ab");
  // Set once the capture file is open, so that the failure comes while received bytes are being
  // stored, not at the start of capture.
  disk.setDiskFull(4);
  deliverIn(0, "123456");
  runLoop();
  EXPECT_FALSE(state().captureOn);
  const int ended = rowWith("===RECEIPT OF FILE B:CAP.TXT TERMINATED===");
  ASSERT_GT(ended, 0);
  EXPECT_LT(ended, 24);
  // Rows are compared by order: the received text, then the disk message, then the end of the
  // capture, all above the typing line.
  EXPECT_GT(ended, rowWith("===DISK IS FULL==="));
  EXPECT_GT(rowWith("===DISK IS FULL==="), rowWith("123456"));
  EXPECT_EQ(cursorAt(), std::make_pair(25, 3));
  deliverIn(0, "later");
  runLoop();
  EXPECT_GT(rowWith("later"), ended);
  EXPECT_LT(rowWith("later"), 25);
  EXPECT_EQ(cursorAt(), std::make_pair(25, 3));
}

// Alt-= takes row 25 for its entry; what arrives meanwhile goes on at the receive
// position, and so does what arrives once the entry is over.
TEST_F(SplitScreen, TextArrivingDuringTheAltKeyEntryStaysAtTheReceivePosition) {
  splitOn();
  typeAndRun("ab");
  pressIn(seconds(1), Key::scan(scan::AltEquals));
  deliverIn(seconds(2), "while ");
  typeIn(seconds(3), "7");
  deliverIn(seconds(4), "entering");
  typeIn(seconds(5), "x\r");
  deliverIn(seconds(6), " after");
  runLoop();
  EXPECT_EQ(row(5), "while entering after");
  // The key 7 picks index 6, as the array counts from zero. The "7" and the "x" belong to the
  // entry and do not reach splitLine.
  EXPECT_EQ(state().macros.tempAltStrings[6], "x");
  EXPECT_EQ(cursorAt(), std::make_pair(25, 3));
  EXPECT_EQ(state().splitLine, "ab");
}

TEST_F(SplitScreen, TurningOffDropsTheLineAndScrollsFiveRows) {
  splitOn();
  typeAndRun("half");
  pressAndRun({kCtrlHome});
  EXPECT_FALSE(state().splitScreenOn);
  EXPECT_EQ(state().splitLine, "");
  EXPECT_EQ(row(21), "===Split Screen Operation Off");
  EXPECT_THAT(rows(22, 25), ElementsAre("", "", "", ""));
  EXPECT_EQ(platform.bell().rings(), 1u);
  EXPECT_EQ(cursorAt(), std::make_pair(24, 1));
  EXPECT_TRUE(screen().cursorVisible());
  // The dropped "half" is not sent either.
  EXPECT_EQ(remote().sentText(), "");
  // Keys go out at once again.
  typeAndRun("x");
  EXPECT_EQ(remote().sentText(), "x");
}

TEST_F(SplitScreen, TheTypingColumnWrapsAfter79AndTheLineStopsAt255Bytes) {
  splitOn();
  typeAndRun(std::string(79, 'a'));
  EXPECT_EQ(state().splitColumn, 1);
  typeAndRun("b");
  EXPECT_EQ(row(25), "b" + std::string(78, 'a'));
  EXPECT_EQ(state().splitLine.size(), 80u);
  // 80 bytes and 175 more reach exactly 255, the longest line accepted; the next key rings the
  // bell and changes neither line nor column.
  typeAndRun(std::string(175, 'c'));
  EXPECT_EQ(state().splitLine.size(), 255u);
  EXPECT_EQ(platform.bell().rings(), 0u);
  const int column = state().splitColumn;
  typeAndRun("d");
  EXPECT_EQ(platform.bell().rings(), 1u);
  EXPECT_EQ(state().splitLine.size(), 255u);
  EXPECT_EQ(state().splitColumn, column);
  // A macro that would pass the limit is refused whole.
  state().macros.functionKeyStrings[1] = "xy";
  // After 255 single keys the column is 19 (three full rounds of 79, then 18 more), so this
  // Backspace is not stopped at column 1. It leaves 254 bytes: one more would fit, but the two of
  // "xy" would make 256.
  typeAndRun("\b");
  pressAndRun({fn(2)});
  EXPECT_EQ(state().splitLine.size(), 254u);
  EXPECT_EQ(platform.bell().rings(), 2u);
  typeAndRun("\r");
  EXPECT_EQ(remote().sentText(), std::string(79, 'a') + "b" + std::string(174, 'c') + "\r");
}

TEST_F(SplitScreen, AMultiByteKeyTextNearTheEndDoesNotWrapRow25) {
  state().macros.functionKeyStrings[0] = "12345";
  splitOn();
  typeAndRun(std::string(77, 'a'));
  pressAndRun({fn(1)});
  // The macro starts at column 78, so just "12" fits up to column 79. The rest is cut from the
  // display but kept in the line to be sent; blank rows 6 to 24 show that nothing spilled over or
  // scrolled up.
  EXPECT_EQ(row(25), std::string(77, 'a') + "12");
  EXPECT_EQ(rows(6, 24), std::vector<std::string>(19, ""));
  EXPECT_EQ(state().splitLine, std::string(77, 'a') + "12345");
}

}  // namespace
}  // namespace corvane
