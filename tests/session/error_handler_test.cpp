/*
 * Feeds failures to the error handler and checks what the user sees and hears, what is sent on the
 * line, and where the program goes next. handleFailure either returns a ResumePoint or throws
 * ProgramExit with a status and a report; recover returns only if that point is the caller's own
 * and otherwise throws Resume. The first group of tests calls these directly on a started session.
 * The second runs the whole program through runProgram, with keys and send failures queued
 * beforehand and time taken from a virtual clock.
 */
#include "session/error_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "program/program.h"
#include "program/program_fixture.h"

namespace corvane {
namespace {

using namespace pckeys;
using ::testing::HasSubstr;

class ErrorHandler : public ProgramFixture {
 protected:
  void SetUp() override { startQuietly(); }

  // The failure's own text is just "test" here; tests that need it on the screen call
  // handleFailure themselves.
  ResumePoint handle(ErrorCondition c, FailureSite site) {
    return handleFailure(*session, Failure(c, "test"), site);
  }
};

TEST_F(ErrorHandler, InlineMessagesOfTheLineAndThePrinter) {
  const struct {
    const char* name;
    ErrorCondition condition;
    bool printing;
    const char* shown;
    // What the handler itself must send: for an overflow the single byte 0x13, XOFF, which asks
    // the other side to pause; otherwise nothing.
    Bytes sent;
    // Whether printout is still on afterwards. A timeout, an overflow or missing paper switches it
    // off, while a send error in a command leaves it on.
    bool printoutAfter;
  } cases[] = {
      {"timeout", ErrorCondition::DeviceTimeout, false, "<<TIMEOUT>><<CHECK MODEM>>", "", false},
      {"timeoutPrinting", ErrorCondition::DeviceTimeout, true, "<<TIMEOUT>><<PRINTOUT OFF>>", "", false},
      {"ioErrorSending", ErrorCondition::DeviceIoError, true, "<<>>", "", true},
      {"overflow", ErrorCondition::CommBufferOverflow, false, "<<OVERFLOW>>", "\x13", false},
      {"overflowPrinting", ErrorCondition::CommBufferOverflow, true, "<<OVERFLOW>><<PRINTOUT OFF>>", "\x13", false},
      {"outOfPaper", ErrorCondition::OutOfPaper, true, "<<CHECK PRINTER>>", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screen().clearScreen();
    remote().clearSent();
    // The rounds share one session, so the flag an overflow sets has to be cleared again, or the
    // outOfPaper round would find it still set.
    state().xoffSent = false;
    state().printoutActive = c.printing;
    // A receive fault, or a key the terminal cannot write, is the line lost (tested
    // below); a send fault in a command is only shown.
    handle(c.condition, c.condition == ErrorCondition::DeviceIoError ? FailureSite::CommandKey
                                                                    : FailureSite::IncomingData);
    EXPECT_EQ(row(1), c.shown);
    EXPECT_EQ(remote().sentText(), c.sent);
    // The flag must follow the byte: set exactly when XOFF went out.
    EXPECT_EQ(state().xoffSent, !c.sent.empty());
    EXPECT_EQ(state().printoutActive, c.printoutAfter);
  }
}

TEST_F(ErrorHandler, PrinterIsClosedWhenPrintoutIsSwitchedOffButNotForPaper) {
  // Switches printout on through the real key, so that there is an open printer for the handler to
  // close.
  pressAndRun({kCtrlPgUp});
  ASSERT_EQ(platform.printerLog().openCount(), 1);
  handle(ErrorCondition::OutOfPaper, FailureSite::PrinterOutput);
  EXPECT_EQ(platform.printerLog().openCount(), 1);
  // Running out of paper switched printout off but left the printer open; switching it on again
  // lets the timeout take the path that closes it.
  state().printoutActive = true;
  // Even the close fails here. The handler must swallow that, still return its resume point and
  // give up the slot, unlike a failing send, which ends the program.
  platform.printerLog().failNext(RecordingPrinters::Step::Close, ErrorCondition::DeviceTimeout);
  EXPECT_EQ(handle(ErrorCondition::DeviceTimeout, FailureSite::PrinterOutput), ResumePoint::AbandonPrinting);
  EXPECT_EQ(platform.printerLog().openCount(), 0);
  EXPECT_FALSE(session->printerSlot);
}

TEST_F(ErrorHandler, MessagesOnLinesOfTheirOwn) {
  const struct {
    ErrorCondition condition;
    FailureSite site;
    // An empty first row means the message starts on a new line, as for a full disk during
    // capture.
    std::vector<std::string> rows;  // from row 1
  } cases[] = {
      {ErrorCondition::FileNotFound, FailureSite::DirectoryListing, {"*** File(s) not found. Try again."}},
      {ErrorCondition::DiskFull, FailureSite::Capture, {"", "===DISK IS FULL==="}},
      {ErrorCondition::FileNotFound, FailureSite::FileSpecOpening, {"*** File not found. Try again."}},
      {ErrorCondition::DiskWriteProtected, FailureSite::FileSpecOpening, {"*** Disk is write protected. Try again."}},
      {ErrorCondition::TooManyFiles, FailureSite::FileSpecOpening,
       {"*** Either too many files, or", "*** Not a valid file name. Try again."}},
      {ErrorCondition::InputPastEnd, FailureSite::FileSpecOpening, {"***  Try again."}},
      {ErrorCondition::FileNotFound, FailureSite::AltKeysLoadOpening, {"===File NOT FOUND==="}},
      {ErrorCondition::FileNotFound, FailureSite::AltKeysSaveOpening, {"===File NOT FOUND==="}},
  };
  for (const auto& c : cases) {
    screen().clearScreen();
    // Cleared in each round so that the count below stands for one message, which rings exactly
    // once.
    platform.bell().clear();
    handle(c.condition, c.site);
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(row(static_cast<int>(i) + 1), c.rows[i]);
    EXPECT_EQ(row(static_cast<int>(c.rows.size()) + 1), "");
    // Each message ends its line, so the cursor waits on the row below: a two-row message starting
    // at row 1 leaves it on row 3.
    EXPECT_EQ(screen().cursorRow(), static_cast<int>(c.rows.size()) + 1);
    EXPECT_EQ(platform.bell().rings(), 1u);
  }
  // The same full disk as in the capture case, but during a protocol receive it has other wording
  // and cancels the transfer.
  state().protocolReceiving = true;
  screen().clearScreen();
  EXPECT_EQ(handle(ErrorCondition::DiskFull, FailureSite::ProtocolReceive), ResumePoint::ProtocolReceiveCancel);
  EXPECT_EQ(row(1), "*** DISK IS FULL");
}

TEST_F(ErrorHandler, MessagesAtTheirPlaces) {
  state().dialing.entryTyped = "17";
  handle(ErrorCondition::BadFileName, FailureSite::DialingEntryLineOpening);
  EXPECT_EQ(row(20), "*** Invalid parameters for entry #17");
  screen().clearScreen();
  handle(ErrorCondition::BadFileName, FailureSite::DialingEntryStripTable);
  EXPECT_EQ(row(20), "*** Invalid stripping for entry #17");

  screen().moveCursor(22, 1);
  // Fills the row first, so the comparison also proves that the message clears what stood there:
  // 30 blanks, then the text from column 31, and no x left on either side.
  screen().writeText(std::string(79, 'x'));
  handle(ErrorCondition::BadFileName, FailureSite::LineReopenNewParameters);
  EXPECT_EQ(row(22), std::string(30, ' ') + "*** Invalid communication parameter. Try again.");

  // The screen dump message is written in the top row, away from where the user was working; the
  // handler must then put the cursor back at this saved place.
  state().savedRow = 9;
  state().savedColumn = 4;
  session->defaults.screenDumpFile = "B:SCRNDUMP.CVN";
  handle(ErrorCondition::DiskNotReady, FailureSite::ScreenDumpOpening);
  // Index 39 is column 40. The message takes 31 characters and the 10 blanks after it clear the
  // row up to column 80.
  EXPECT_EQ(rowText(screen(), 1).substr(39), "***CAN'T OPEN B:SCRNDUMP.CVN***" + std::string(10, ' '));
  EXPECT_EQ(screen().cell(1, 40).colour, (Colour{15, 0}));
  EXPECT_EQ(screen().cursorRow(), 9);
  EXPECT_EQ(screen().cursorColumn(), 4);
}

TEST_F(ErrorHandler, DriveMessageWaitsForAKey) {
  screen().clearScreen();
  // Queued before the call, because the handler does not return until a key arrives; on the
  // virtual clock the 42 seconds cost no real time.
  typeIn(seconds(42), "k");
  const Micros start = now();
  const Failure failure(ErrorCondition::DiskNotReady, "write CAPTURE.TXT: Input/output error");
  EXPECT_EQ(handleFailure(*session, failure, FailureSite::Capture), ResumePoint::RestartFromKeyStrings);
  EXPECT_GE(now() - start, seconds(42));
  // The wait uses up the key, so it cannot reach the terminal as typed input afterwards.
  EXPECT_EQ(keys().remaining(), 0u);
  EXPECT_EQ(row(1), "*** Can't read/write file in the default drive.");
  EXPECT_EQ(row(2), "(write CAPTURE.TXT: Input/output error)");  // which file, and why
  EXPECT_EQ(row(3), "(Alt-X leaves the program)");
  EXPECT_EQ(row(4), "Correct and hit any key to resume..");
  EXPECT_EQ(platform.bell().rings(), 1u);
}

// A drive the user cannot mend (a folder not theirs, a file that is no file) must not
// hold the program in the wait: Alt-X there ends it as the exit command does. Every
// other key, extended ones included, resumes.
TEST_F(ErrorHandler, DriveMessageIsLeftWithAltX) {
  // The plain letter x is included because only the extended key Alt-X may end the program.
  for (const Key other : {Key::byte('x'), Key::scan(scan::AltZ), Key::scan(scan::F1)}) {
    pressIn(seconds(1), other);
    const Failure failure(ErrorCondition::DiskWriteProtected, "open corvane.key: Permission denied");
    EXPECT_EQ(handleFailure(*session, failure, FailureSite::KeyStringsLoading), ResumePoint::RestartFromKeyStrings);
  }
  // Removes the messages of the rounds above, so that the row numbers below count from a fresh
  // screen.
  screen().clearScreen();
  pressIn(seconds(1), Key::scan(scan::AltX));
  try {
    handleFailure(*session, Failure(ErrorCondition::DiskNotReady, "read corvane.def: Input/output error"),
                  FailureSite::DefaultsMarkerReading);
    // Reached only if the handler returns; the expected way out is the exception.
    FAIL() << "the program went on";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, kExitNormal);
    EXPECT_EQ(exit.report, "");
  }
  // The message fills rows 1 to 4 and the key leaves no trace below it; the farewell follows on
  // row 7.
  EXPECT_EQ(row(5), "");
  EXPECT_EQ(row(7), "(returning to DOS)");
  EXPECT_FALSE(remote().dtr());
}

TEST_F(ErrorHandler, NonRecoverableStopShowsRow25AndEnds) {
  try {
    handle(ErrorCondition::IllegalFunctionCall, FailureSite::CommandKey);
    FAIL() << "the program went on";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, kExitNonRecoverable);
    // The condition supplies the error number and the failure site the line number: an illegal
    // function call is 5, and a command key stands for 240.
    EXPECT_THAT(exit.report, HasSubstr("error 5 at line 240"));
  }
  EXPECT_EQ(screen().cellChar(25, 1), 16);
  // Column 1 holds the character with code 16, so the text is read from column 2. It is 44
  // characters long, and blanks must fill the rest of the 78 compared.
  EXPECT_EQ(rowText(screen(), 25).substr(1, 78),
            " Sorry, NON-RECOVERABLE ERROR  5 at line 240" + std::string(78 - 44, ' '));
  EXPECT_FALSE(remote().dtr());
  EXPECT_EQ(platform.bell().rings(), 1u);
}

TEST_F(ErrorHandler, SecondFailureWhileHandlingEndsAtOnce) {
  // Makes the handler's own send fail. A failure while another is being handled is not handled in
  // turn: the program ends, and the report names the second one, the timeout with number 24, not
  // the overflow.
  remote().failNextSend(ErrorCondition::DeviceTimeout);  // the XOFF of the overflow rule
  try {
    handle(ErrorCondition::CommBufferOverflow, FailureSite::IncomingData);
    FAIL() << "the program went on";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, kExitNonRecoverable);
    EXPECT_THAT(exit.report, HasSubstr("error 24"));
  }
  EXPECT_FALSE(remote().dtr());
}

TEST_F(ErrorHandler, RecoverReturnsOnlyAtItsOwnPoint) {
  // A timeout in the terminal loop resumes at the terminal loop. That is the caller's own point
  // here, so recover simply returns; in the call below the caller stands elsewhere, and the same
  // point travels up as a Resume exception.
  EXPECT_NO_THROW(recover(*session, Failure(ErrorCondition::DeviceTimeout, "t"), FailureSite::TerminalLoop,
                          ResumePoint::TerminalLoop));
  try {
    recover(*session, Failure(ErrorCondition::DeviceTimeout, "t"), FailureSite::TerminalLoop,
            ResumePoint::AbandonPrinting);
    FAIL() << "returned";
  } catch (const Resume& resume) {
    EXPECT_EQ(resume.point, ResumePoint::TerminalLoop);
  }
}

TEST_F(ErrorHandler, EarlierEditionTextOfTheEditorsLineFailure) {
  make(Edition::earlier());
  handle(ErrorCondition::BadFileName, FailureSite::LineReopenNewParameters);
  // The wording differs from the current edition's, and the text starts one column further right,
  // after 31 blanks instead of 30.
  EXPECT_EQ(row(22), std::string(31, ' ') + "*** Invalid communications parameters. Try again.");
}

// Whole runs: the program from start-up to its end.
class WholeRun : public HeadlessFixture {
 protected:
  // Stays at -1 if runProgram never returns, so an unfinished run cannot pass for exit status 0.
  int status = -1;
  std::string report;
  // False means the program ended by itself, which is why tests assert that before they look at
  // status or report; true means the script ran out while the program was still going.
  bool run(const Edition& edition = Edition::current()) {
    return runUntilScriptEnds([&] { status = runProgram(platform, edition, report); });
  }
};

TEST_F(WholeRun, ExitCommandEndsWithStatusZeroAndTheLineClosed) {
  typeIn(seconds(1), "hi");
  pressIn(seconds(2), alt('X'));
  // Answers the question Alt-X asks, and so must not show up in the text sent to the other side.
  typeIn(seconds(3), "y");
  ASSERT_FALSE(run());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(report, "");
  EXPECT_EQ(remote().sentText(), "hi");
  EXPECT_FALSE(remote().dtr());
}

TEST_F(WholeRun, EarlierEditionPausesLongerBeforeItEnds) {
  for (const Edition* edition : {&Edition::current(), &Edition::earlier()}) {
    std::filesystem::remove("corvane.def");  // each edition starts on its own factory file
    pressIn(seconds(1), alt('X'));
    typeIn(seconds(1), "y");
    // Both keys are due one second after this moment, so whatever time passes beyond it is the
    // pause before the end.
    const Micros asked = now() + seconds(1);
    ASSERT_FALSE(run(*edition));
    // Converted to timer ticks: about 50 for the earlier edition and 1 for the current one, each
    // allowed to be off by one tick.
    const double ticks = static_cast<double>(now() - asked) / ticksToMicros(1);
    EXPECT_NEAR(ticks, edition == &Edition::earlier() ? 50 : 1, 1);
  }
}

TEST_F(WholeRun, UnhandledFailureInTheLoopEndsWithTheReport) {
  typeIn(seconds(1), "a");
  remote().failNextSend(ErrorCondition::IllegalFunctionCall);
  ASSERT_FALSE(run());
  EXPECT_EQ(status, kExitNonRecoverable);
  EXPECT_THAT(report, HasSubstr("non-recoverable error 5 at line 200"));
  EXPECT_EQ(rowText(screen(), 25).substr(1, 45), " Sorry, NON-RECOVERABLE ERROR  5 at line 200 ");
  EXPECT_FALSE(remote().dtr());
}

TEST_F(WholeRun, DiskNotReadyInTheLoopRestartsFromTheKeyStrings) {
  typeIn(seconds(1), "a");
  remote().failNextSend(ErrorCondition::DiskNotReady);
  typeIn(seconds(5), "k");   // the key the drive message waits for
  typeIn(seconds(9), "b");
  EXPECT_TRUE(run());
  // The "a" was lost with the failed send and the "k" went to the drive message, so only what was
  // typed after the restart arrives.
  EXPECT_EQ(remote().sentText(), "b");
  // Opened at start-up, then closed and opened again after the key.
  std::vector<LineEvent::Kind> kinds;
  for (const LineEvent& e : remote().events()) kinds.push_back(e.kind);
  using K = LineEvent::Kind;
  EXPECT_EQ(kinds, (std::vector<K>{K::Open, K::Close, K::Open}));
  // The line must not be reopened before the key that answers the message, due at five seconds.
  EXPECT_GE(remote().events().back().time, seconds(5));
  EXPECT_EQ(row(1), "===Proceed...");
  EXPECT_EQ(row(2), "");  // the screen was cleared: no banner
}

// SIGTERM and SIGHUP arrive as an exception out of the platform's waits.
class TerminatingPlatform : public HeadlessPlatform {
 public:
  using HeadlessPlatform::HeadlessPlatform;
  // Must be set before the run: with 0 the very first idle call throws.
  Micros terminateAt = 0;
  void idle(std::optional<Micros> deadline) override {
    if (virtualClock().now() >= terminateAt) throw TerminationRequested{15};
    // Cuts a longer or endless wait short, so the clock does not jump past the moment. With
    // terminateAt at 10 seconds, a wait until 12 ends at 10, and the next call throws.
    if (!deadline || *deadline > terminateAt) deadline = terminateAt;
    HeadlessPlatform::idle(deadline);
  }
};

TEST_F(WholeRun, TerminationEndsAsTheExitDoes) {
  // Needs a platform of its own kind, so runProgram is called directly; run() would use the
  // fixture's platform.
  TerminatingPlatform terminating(files);
  terminating.terminateAt = seconds(10);
  std::string endReport;
  const int endStatus = runProgram(terminating, Edition::current(), endReport);
  // The usual shell convention of 128 plus the signal number, here 143 for SIGTERM.
  EXPECT_EQ(endStatus, 128 + 15);
  EXPECT_EQ(endReport, "");
  EXPECT_FALSE(terminating.remote().isOpen());
  EXPECT_GE(terminating.virtualClock().now(), seconds(10));
}

}  // namespace
}  // namespace corvane
