#include "program/terminal_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/fault_file_system.h"
#include "program_fixture.h"
#include "session/error_handler.h"

#include <cerrno>

namespace corvane {
namespace {

using namespace pckeys;

class TerminalLoopTest : public ProgramFixture {
 protected:
  void SetUp() override { startQuietly(); }
};

TEST_F(TerminalLoopTest, TypedKeysAreSentAndEchoedOnlyWithEchoOn) {
  typeAndRun("ab\r");
  EXPECT_EQ(remote().sentText(), "ab\r");
  EXPECT_EQ(row(2), "");

  state().echoOn = true;
  typeAndRun("cd");
  EXPECT_EQ(remote().sentText(), "ab\rcd");
  EXPECT_EQ(row(2), "cd");
}

TEST_F(TerminalLoopTest, MarginBellRingsFromTheWidthForTenCharacters) {
  ASSERT_EQ(state().marginWidth, 70);
  const struct {
    int typed;       // characters typed since the last carriage return
    size_t rings;    // bell rings after them
  } steps[] = {{69, 0}, {70, 1}, {79, 10}, {80, 10}, {120, 10}};
  int typed = 0;
  for (const auto& step : steps) {
    typeAndRun(std::string(static_cast<size_t>(step.typed - typed), 'x'));
    typed = step.typed;
    EXPECT_EQ(platform.bell().rings(), step.rings) << "after " << typed;
    EXPECT_EQ(state().typedColumn, typed);
  }
  // A carriage return starts the count again; with width 0 the bell is off.
  typeAndRun("\r" + std::string(70, 'y'));
  EXPECT_EQ(platform.bell().rings(), 11u);
  state().marginWidth = 0;
  state().typedColumn = 0;
  typeAndRun(std::string(75, 'z'));
  EXPECT_EQ(platform.bell().rings(), 11u);
}

TEST_F(TerminalLoopTest, TextOfAKeyCountsWithItsWholeLength) {
  state().macros.functionKeyStrings[0] = "12345";
  state().typedColumn = 66;
  pressAndRun({fn(1)});
  EXPECT_EQ(state().typedColumn, 71);
  EXPECT_EQ(platform.bell().rings(), 1u);
  EXPECT_EQ(remote().sentText(), "12345");
}

TEST_F(TerminalLoopTest, BackspaceLowersTheColumnEvenWithEchoOffAndBelowZero) {
  typeAndRun("a\b\b\b");
  EXPECT_EQ(state().typedColumn, -2);
  EXPECT_EQ(remote().sentText(), "a\b\b\b");
  EXPECT_EQ(row(2), "");
}

TEST_F(TerminalLoopTest, BackspaceWithEchoErasesTheCharacterLeft) {
  state().echoOn = true;
  typeAndRun("abc\b");
  EXPECT_EQ(row(2), "ab");
  EXPECT_EQ(screen().cursorColumn(), 3);
  EXPECT_EQ(state().typedColumn, 2);
  EXPECT_EQ(remote().sentText(), "abc\b");
}

TEST_F(TerminalLoopTest, KeyIsHandledBeforeTheBytesWaitingOnTheLine) {
  state().echoOn = true;
  remote().deliverNow("LINE");
  remote().serviceCount();
  keys().typeNow("k");
  runLoop();
  EXPECT_EQ(row(2), "kLINE");
}

// A command, and an extended key with no command, end the pass: the next pass polls
// the keyboard again, so a key typed after it still comes before the waiting bytes.
TEST_F(TerminalLoopTest, AfterACommandTheNextKeyComesBeforeTheLine) {
  state().echoOn = true;
  state().marginWidth = 0;
  const struct {
    Key key;
    std::vector<std::string> rows;  // from row 1 of a cleared screen
  } cases[] = {
      {extended(15), {"840120", "kLINE"}},  // Shift-Tab prints the version
      {extended(1), {"kLINE"}},             // no command
  };
  for (const auto& c : cases) {
    screen().clearScreen();
    remote().deliverNow("LINE");
    remote().serviceCount();
    keys().pressNow(c.key);
    keys().typeNow("k");
    runLoop();
    for (size_t r = 0; r < c.rows.size(); ++r)
      EXPECT_EQ(row(static_cast<int>(r) + 1), c.rows[r]) << "scan " << int(c.key.code) << "\n" << screenDump();
  }
}

// The second key is there when the first chunk has been shown: it interrupts the
// burst and is acted on before the rest of it.
TEST_F(TerminalLoopTest, KeyPressedDuringALongBurstIsActedOnBetweenChunks) {
  state().echoOn = true;
  state().marginWidth = 0;
  remote().deliverNow(std::string(600, '.'));
  keys().typeNow("AB");
  runLoop();
  std::string text;
  for (int r = 2; r <= 10; ++r) text += rowText(screen(), r);
  EXPECT_EQ(text.find('A'), 0u);
  EXPECT_EQ(text.find('B'), 1u + 255u);
  EXPECT_EQ(std::count(text.begin(), text.end(), '.'), 600);
  EXPECT_EQ(remote().sentText(), "AB");
}

TEST_F(TerminalLoopTest, PrinterFailureAbandonsOnlyThePrinting) {
  state().echoOn = true;
  pressAndRun({kCtrlPgUp});
  ASSERT_TRUE(state().printoutActive);
  platform.printerLog().failNext(RecordingPrinters::Step::Print, ErrorCondition::OutOfPaper);
  remote().clearSent();
  typeAndRun("a\r");
  EXPECT_EQ(remote().sentText(), "a\r");  // the key still went out
  EXPECT_FALSE(state().printoutActive);
  EXPECT_GT(rowWith("<<CHECK PRINTER>>"), 0);
}

TEST_F(TerminalLoopTest, SendTimeoutShowsTheModemMessagesAndTheLoopGoesOn) {
  remote().failNextSend(ErrorCondition::DeviceTimeout);
  typeAndRun("a");
  EXPECT_EQ(row(2), "<<TIMEOUT>><<CHECK MODEM>>");
  typeAndRun("b");
  EXPECT_EQ(remote().sentText(), "b");
}

TEST_F(TerminalLoopTest, QueueOverflowSendsXoffAndLaterXon) {
  remote().deliverNow("abc");
  remote().failNextPending(ErrorCondition::CommBufferOverflow);
  runLoop();
  EXPECT_EQ(row(2), "<<OVERFLOW>>abc");
  EXPECT_EQ(remote().sentText(), "\x13\x11");
  EXPECT_FALSE(state().xoffSent);
}

TEST_F(TerminalLoopTest, IdleLoopWaitsInsteadOfPolling) {
  const auto idles = platform.idleCount();
  typeIn(seconds(100), "z");
  runLoop();
  EXPECT_EQ(remote().sentText(), "z");
  EXPECT_LE(platform.idleCount() - idles, 3u);
}

// A failure whose recovery belongs to a command that is not running (the capture's end
// after a full disk, with no capture command to catch it) must not pass silently as the
// next pass, which would fail again on every chunk: the program stops and says why.
TEST_F(TerminalLoopTest, ARecoveryThatNoRunningPartOwnsStopsTheProgramAndSaysSo) {
  // A printer that reports a full disk during an XMODEM reception: the handler goes on
  // at the receiver's cancel, which is not running.
  state().protocolReceiving = true;
  state().printoutActive = true;
  session->printerSlot = platform.printers().openPrinter("LPT1:");
  platform.printerLog().failNext(RecordingPrinters::Step::Print, ErrorCondition::DiskFull);
  remote().deliverNow("received\r");
  const auto exit = runLoopToExit();
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->status, kExitNonRecoverable);
  EXPECT_THAT(exit->report, testing::HasSubstr("program error"));
  EXPECT_THAT(row(25), testing::HasSubstr("PROGRAM ERROR"));
}

// A lost line's device is tried again about once a second, the program waiting in
// between; row 25 says so once, typed keys beep, and once the device is back the line
// opens with its settings and nothing is said to a modem (no "+++", no "ATZ").
class LostLine : public TerminalLoopTest {
 protected:
  // The opens of the line since the mark, with their times and outcomes.
  std::vector<LineEvent> opensSince(size_t mark) {
    std::vector<LineEvent> opens;
    for (size_t i = mark; i < remote().events().size(); ++i)
      if (remote().events()[i].kind == LineEvent::Kind::Open) opens.push_back(remote().events()[i]);
    return opens;
  }
  void loseTheLine() {
    remote().failDevice("/dev/ttyS0", ErrorCondition::DeviceUnavailable, ENOENT);
    remote().failNextPending(ErrorCondition::DeviceIoError);
  }
};

TEST_F(LostLine, TheDeviceIsTriedEverySecondWithTheIdleWaitInBetweenUntilItIsBack) {
  state().modemInit = "ATE1\r";
  platform.setAloneLimit(seconds(5.5));
  loseTheLine();
  const size_t mark = remote().events().size();
  const Micros lost = now();
  const auto idles = platform.idleCount();
  runLoop();
  EXPECT_TRUE(state().lineLost);
  EXPECT_THAT(row(25), testing::HasSubstr(kLineLostText));
  const std::vector<LineEvent> tries = opensSince(mark);
  ASSERT_EQ(tries.size(), 5u);
  Micros previous = lost;
  for (const LineEvent& t : tries) {
    EXPECT_EQ(t.spec, "COM1:300,E,7,1,CS,DS");
    EXPECT_EQ(t.failure, ErrorCondition::DeviceUnavailable);
    EXPECT_GE(t.time - previous, seconds(1));
    EXPECT_LE(t.time - previous, seconds(1.1));
    previous = t.time;
  }
  // One wait for each try, not a loop that polls.
  EXPECT_LE(platform.idleCount() - idles, tries.size() + 3);
  // Nothing said again while the device stays away.
  EXPECT_EQ(platform.bell().rings(), 0u);
  EXPECT_EQ(row(2), "<<>>");
  EXPECT_EQ(row(3), "");

  typeAndRun("ab");
  EXPECT_EQ(platform.bell().rings(), 2u);  // keys beep while the line is lost

  remote().clearDeviceFaults();
  const Micros back = now();
  runLoop();
  EXPECT_FALSE(state().lineLost);
  EXPECT_TRUE(remote().isOpen());
  ASSERT_FALSE(opensSince(mark).empty());
  EXPECT_LE(opensSince(mark).back().time - back, seconds(1.1));
  EXPECT_EQ(opensSince(mark).back().spec, "COM1:300,E,7,1,CS,DS");
  EXPECT_THAT(row(25), testing::HasSubstr("Line back: COM1:300,E,7,1,CS,DS"));
  EXPECT_EQ(remote().sentText(), "");  // no modem text, no hang-up
  EXPECT_EQ(platform.bell().rings(), 2u);
  typeAndRun("ok");
  EXPECT_EQ(remote().sentText(), "ok");
}

// A key whose write fails finds the line lost as well (a transfer that met the read
// fault first leaves such a line behind).
TEST_F(LostLine, AKeyThatCannotBeWrittenLosesTheLine) {
  platform.setAloneLimit(seconds(2.5));
  remote().failDevice("/dev/ttyS0", ErrorCondition::DeviceUnavailable, ENOENT);
  remote().failNextSend(ErrorCondition::DeviceIoError);
  typeAndRun("a");
  EXPECT_TRUE(state().lineLost);
  EXPECT_TRUE(state().lineAwaited);
  EXPECT_THAT(row(25), testing::HasSubstr(kLineLostText));
  EXPECT_FALSE(remote().isOpen());
}

// What the capture file gets: everything received before the line was lost and after it
// came back.
TEST_F(LostLine, ACaptureGoesOnOnceTheLineIsBack) {
  keys().pressNow(pckeys::alt('R'));
  keys().typeNow("cap.txt\r");
  runLoop();
  ASSERT_TRUE(state().captureOn);
  remote().deliverNow("before ");
  runLoop();
  loseTheLine();
  platform.setAloneLimit(seconds(3.5));
  runLoop();
  ASSERT_TRUE(state().lineLost);
  remote().deliverNow("after");  // waits for the line, as the device would
  remote().clearDeviceFaults();
  runLoop();
  EXPECT_FALSE(state().lineLost);
  EXPECT_TRUE(state().captureOn);
  EXPECT_EQ(readFile("CAP.TXT"), "before after");
}

// A text transmission under way waits while the line is lost (no record is tried on the
// closed line) and goes on with the next record once it is back.
TEST_F(LostLine, ATransmissionWaitsAndGoesOnOnceTheLineIsBack) {
  writeFile("F.TXT", std::string(1000, 'x'));
  // Lost once the second record has gone out (the first goes with the command).
  remote().setResponder([this, records = 0](ByteView bytes, Micros) mutable {
    if (bytes.find('x') != ByteView::npos && ++records == 2) loseTheLine();
  });
  platform.setAloneLimit(seconds(3.5));
  keys().pressNow(pckeys::alt('T'));
  keys().typeNow("f.txt\r");
  runLoop();
  ASSERT_TRUE(state().lineLost) << screenDump();
  EXPECT_TRUE(state().transmitting);
  const size_t sentWhileLost = remote().sentText().size();
  EXPECT_LT(sentWhileLost, 1000u);
  EXPECT_EQ(platform.bell().rings(), 1u);  // Alt-T's own; nothing rang for the closed line
  remote().clearDeviceFaults();
  runLoop();
  EXPECT_FALSE(state().transmitting);
  EXPECT_EQ(remote().sentText(), std::string(1000, 'x'));
  EXPECT_GT(rowWith("===END OF FILE B:F.TXT==="), 0) << screenDump();
}

// Start-up run again (after a drive was mended) opens the line: it is no longer lost,
// and the open line is not taken for one to try again.
TEST_F(LostLine, AStartUpRunAgainThatOpensTheLineEndsTheWait) {
  platform.setAloneLimit(seconds(1.5));
  loseTheLine();
  runLoop();
  ASSERT_TRUE(state().lineLost);
  remote().clearDeviceFaults();
  runStartup(*session, StartupEntry::KeyStrings);
  EXPECT_FALSE(state().lineLost);
  EXPECT_FALSE(state().lineAwaited);
  const size_t mark = remote().events().size();
  typeAndRun("ok");
  EXPECT_TRUE(opensSince(mark).empty());
  EXPECT_TRUE(remote().isOpen());
  EXPECT_EQ(remote().sentText(), "ok");
}

// Alt-H while the device is away says so, and the program keeps waiting for it.
TEST_F(LostLine, AltHWhileTheDeviceIsAwayKeepsWaitingForIt) {
  platform.setAloneLimit(seconds(2.5));
  loseTheLine();
  runLoop();
  pressAndRun({pckeys::alt('H')});
  EXPECT_GT(rowWith("*** Line not reopened: scripted device failure: /dev/ttyS0"), 0) << screenDump();
  EXPECT_THAT(row(25), testing::HasSubstr(kLineAwaitedText));
  EXPECT_TRUE(state().lineAwaited);
  remote().clearDeviceFaults();
  remote().clearSent();
  runLoop();
  EXPECT_TRUE(remote().isOpen());
  EXPECT_EQ(remote().sentText(), "");
}

// A device that comes back refusing the settings is said so once, and no longer tried.
TEST_F(LostLine, ADeviceThatComesBackRefusingTheSettingsIsNoLongerTried) {
  loseTheLine();
  platform.setAloneLimit(seconds(2.5));
  runLoop();
  remote().failDevice("/dev/ttyS0", ErrorCondition::BadFileName);
  const size_t mark = remote().events().size();
  runLoop();
  EXPECT_EQ(opensSince(mark).size(), 1u);
  EXPECT_GT(rowWith("*** Line not reopened: scripted device failure: /dev/ttyS0"), 0) << screenDump();
  EXPECT_THAT(row(25), testing::HasSubstr("Line closed: Alt-H tries again"));
  EXPECT_FALSE(state().lineAwaited);
}

}  // namespace
}  // namespace corvane
