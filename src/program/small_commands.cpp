/*
 * Carries out short keyboard commands directly on the shared Session: resetting the modem,
 * flipping switches, asking for a value, redrawing the screen or leaving. Much of their effect is
 * a change in session.state that outlives the call, such as echoOn or marginWidth, which the
 * terminal loop consults when the next key is typed. Commands that use the serial line or reopen
 * the printer slot do so inside attempt, which names the failure site and a resume point.
 */
#include "program/small_commands.h"

#include "dialing/redial.h"
#include "emulation/printout.h"
#include "emulation/session_terminal.h"
#include "session/defaults_table.h"
#include "session/error_handler.h"
#include "session/file_slots.h"
#include "session/line_input.h"
#include "session/program_end.h"
#include "session/screen_text.h"
#include "session/status_line.h"

namespace corvane {

namespace {

void beep(Session& session) { session.platform.speaker().beep(); }

// The flag is a reference into the session state and is flipped before the text is chosen, so the
// message names the new state: echoOn false becomes true and prints onText.
void toggleWithMessage(Session& session, bool& flag, ByteView onText, ByteView offText) {
  beep(session);
  printLine(session);
  flag = !flag;
  printLine(session, flag ? onText : offText);
}

}  // namespace

void hangUp(Session& session) {
  SerialLine& line = session.line();
  attempt(session, FailureSite::HangUp, ResumePoint::TerminalLoop, [&] {
    line.closeLine();
    line.openLine(session.state.lineSpec);
    // Reached only if openLine did not throw, so a failed reopening leaves lineLost set. Clearing
    // it also makes the terminal loop drop its own retries on its next pass.
    if (session.state.lineLost) {
      session.state.lineLost = false;
      drawStatusLine(session);
    }
    line.sendBytes(" ");
    // Hayes-style modems take "+++" as an escape only with silence around it; without both waits,
    // ATZ could go out as data.
    waitSeconds(session.platform, 1);
    line.sendBytes("+++");
    waitSeconds(session.platform, 1);
    line.sendLine("ATZ");
    line.sendLine(session.state.modemInit);
    if (session.state.rate450) line.set450();
  });
}

void sendBreakSignal(Session& session) {
  attempt(session, FailureSite::CommandKey, ResumePoint::TerminalLoop, [&] {
    session.line().sendBreak();
  });
}

void toggleEcho(Session& session) {
  toggleWithMessage(session, session.state.echoOn, "===ECHO ON===", "===ECHO OFF===");
}

void toggleMessages(Session& session) {
  toggleWithMessage(session, session.state.messagesOn, "===MESSAGES ON===", "===MESSAGES OFF===");
}

void togglePrintout(Session& session) {
  beep(session);
  printLine(session);
  // Switching on or off reports its own printer failures; what is left is the slot
  // going back to a transmission that waits for it.
  if (!session.state.printoutActive) {
    printoutOn(SessionTerminal(session).terminal(), PrintRequester::User);
    return;
  }
  printoutOff(SessionTerminal(session).terminal());
  // Cleared only after printoutOff has returned, so old text cannot lead the next printout.
  session.state.printBuffer.clear();
  attempt(session, FailureSite::PrinterOutput, ResumePoint::AbandonPrinting, [&] {
    reopenPrinterSlot(session);
  });
}

void askLoggedDrive(Session& session) {
  SessionState& st = session.state;
  beep(session);
  printLine(session);
  printLine(session, "===SPECIFY LOGGED DRIVE===");
  printLine(session, "Current default for file specs: " + st.loggedDrive);
  print(session, "New default: ");
  const Bytes answer = readLine(session, 2);
  // Only the first character counts: "b" and "b:" both give "b:". An empty answer keeps the
  // current drive.
  if (!answer.empty()) st.loggedDrive = answer.substr(0, 1) + ":";
  printLine(session);
  printProceed(session);
}

void askWidthAlarm(Session& session) {
  SessionState& st = session.state;
  beep(session);
  printLine(session, "===SPECIFY WIDTH ALARM===");
  printLine(session, "Current setting for right margin:" + numberText(st.marginWidth));
  print(session, "New setting: ");
  const Bytes answer = readLine(session, 3);
  // With 72, typing beeps at columns 72 to 81; 0 turns the alarm off.
  if (!answer.empty()) st.marginWidth = wholeNumber(answer);
  printLine(session);
  printProceed(session);
}

void clearScreenCommand(Session& session) {
  print(session, "\x0c");
  printLine(session);
  drawStatusLine(session);
}

void showVersion(Session& session) { printLine(session, session.edition.version); }

void toggleColumns(Session& session) { session.emulation->setColumns(session.state.wideScreen ? 40 : 80); }

void exitCommand(Session& session) {
  beep(session);
  session.screen().clearScreen();
  printLine(session, "===EXIT TO DOS===");
  printLine(session);
  printLine(session, "WARNING!  If you proceed you will terminate the program.");
  print(session, "Do you want to do this (y/n)?");
  const Key answer = waitKey(session.platform);
  // Leaves by exception, so the lines below run only for another answer; extended keys count as a
  // no.
  if (!answer.extended && (answer.code == 'y' || answer.code == 'Y')) exitProgram(session);
  printLine(session);
  printProceed(session);
}

void redialCommand(Session& session) {
  if (!session.state.redialNumber.empty()) return redial(session);
  beep(session);
  printLine(session, "(nothing to redial)");
  printProceed(session);
}

}  // namespace corvane
