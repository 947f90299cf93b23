/*
 * Carries out what the recovery table decides for a failure. The decision has two parts: a rule,
 * which picks the message and the changes of state made here, and a resume point, which says where
 * the program goes on. Callers either take the point back and act on it, or let recover throw it
 * as a Resume when it is not where they already are. A further failure during the rule's own
 * action ends the program.
 */
#include "session/error_handler.h"

#include "platform/control_codes.h"
#include "platform/scan_codes.h"
#include "session/file_slots.h"
#include "session/program_end.h"
#include "session/recovery_table.h"
#include "session/screen_text.h"
#include "session/status_line.h"

namespace corvane {

namespace {

// The text also stays in statusMessage, so of two messages in a row the second is the one kept.
void inlineMessage(Session& session, ByteView text) {
  session.state.statusMessage = Bytes(text);
  showInlineMessage(session);
}

// What waited for the printer goes with it: kept, it would fail the next printout at
// once or print before its new lines.
void stopPrintout(SessionState& st) {
  st.printoutActive = false;
  st.printBuffer.clear();
}

void printoutOffAfterFailure(Session& session) {
  // The state is changed first, so printout is already off when the message is shown and the slot
  // is closed.
  stopPrintout(session.state);
  inlineMessage(session, "PRINTOUT OFF");
  // The printer is being given up on: a second complaint from it changes nothing.
  closeSlotQuietly(session.printerSlot);
}

void act(Session& session, const Recovery& recovery, const Failure& failure, FailureSite site) {
  SessionState& st = session.state;
  Screen& screen = session.screen();
  Speaker& speaker = session.platform.speaker();
  // Looked at before the rule, so a failure that ends the program is not first reported by a
  // rule's message.
  if (recovery.point == ResumePoint::ProgramEnd) nonRecoverableStop(session, failure, site);
  switch (recovery.rule) {
    case 6:
      speaker.beep();
      inlineMessage(session, "CHECK PRINTER");
      // Unlike rules 10 and 14, this one leaves the printer's slot open.
      stopPrintout(st);
      break;
    case 7:
      speaker.beep();
      screen.moveCursor(22, 1);
      // Row 22 is blanked first, so no remains of an earlier text show beside the refusal, which
      // starts well to the right.
      print(session, Bytes(79, ' '));
      screen.moveCursor(22, session.edition.invalidCommParamsColumn);
      print(session, session.edition.invalidCommParams);
      break;
    case 8:
    case 9:
      speaker.beep();
      screen.moveCursor(20, 1);
      print(session, Bytes(recovery.rule == 8 ? "*** Invalid parameters for entry #"
                                              : "*** Invalid stripping for entry #") +
                         st.dialing.entryTyped);
      break;
    case 10:
      // The timeout is named before printoutOffAfterFailure puts its own text in the status
      // message.
      inlineMessage(session, "TIMEOUT");
      printoutOffAfterFailure(session);
      break;
    case 11:
      inlineMessage(session, "TIMEOUT");
      inlineMessage(session, "CHECK MODEM");
      break;
    case 12:
      inlineMessage(session, "");
      break;
    case 13:
      // The sender is told to stop before the slower work on screen and printer. xoffSent is set
      // only once the byte has gone out; if sending fails, the failure goes to handleFailure and
      // the program ends.
      session.line().sendBytes(Bytes(1, kXoff));
      st.xoffSent = true;
      inlineMessage(session, "OVERFLOW");
      if (st.printoutActive) printoutOffAfterFailure(session);
      break;
    case 14:
      // The same steps as printoutOffAfterFailure, but with one message that names both the
      // overflow and its result.
      inlineMessage(session, "OVERFLOW--PRINTOUT OFF");
      stopPrintout(st);
      closeSlotQuietly(session.printerSlot);
      break;
    case 15:
      speaker.beep();
      printLine(session, "*** File(s) not found. Try again.");
      break;
    case 16:
      speaker.beep();
      printLine(session, "*** DISK IS FULL");
      break;
    case 17:
      speaker.beep();
      printLine(session);
      printLine(session, "===DISK IS FULL===");
      break;
    case 18:
      // The message is written over the terminal's top row, so colours and cursor are put back
      // afterwards for the text that follows.
      screen.moveCursor(1, 40);
      highlightColours(session);
      print(session, "***CAN'T OPEN " + session.defaults.screenDumpFile + "***");
      normalColours(session);
      restoreCursor(session);
      break;
    case 19:
      // The two lines read as one sentence: "Either too many files, or" and then "Not a valid file
      // name."
      if (failure.condition() == ErrorCondition::TooManyFiles) printLine(session, "*** Either too many files, or");
      speaker.beep();
      printLine(session, "*** " + fileErrorText(failure.condition()) + " Try again.");
      break;
    case 20:
      speaker.beep();
      printLine(session, "*** Can't read/write file in the default drive.");
      // Which file, and why: the message alone names neither.
      if (*failure.what()) printLine(session, "(" + Bytes(failure.what()) + ")");
      // A drive the user cannot mend would otherwise be waited for again and again.
      printLine(session, "(Alt-X leaves the program)");
      printLine(session, "Correct and hit any key to resume..");
      // Blocks until a key comes. Any key but Alt-X lets the program go on at the resume point
      // chosen.
      if (waitKey(session.platform) == Key::scan(scan::AltX)) exitProgram(session);
      break;
    case 23:
    case 24:
      speaker.beep();
      printLine(session, "===File NOT FOUND===");
      break;
    case kBadAltKeysFileNameRule:
      speaker.beep();
      printLine(session, "*** " + fileErrorText(failure.condition()) + " Try again.");
      break;
    case kFileRefusedRule:
      speaker.beep();
      printLine(session);
      printLine(session, "*** Not a file the program can use.");
      if (*failure.what()) printLine(session, "(" + Bytes(failure.what()) + ")");
      break;
    case kLineLostRule:
      inlineMessage(session, "");
      // Closed before it is marked as awaited, since the terminal loop opens an awaited line anew
      // from time to time.
      session.line().closeLine();
      st.lineLost = st.lineAwaited = true;
      st.lineLostText = st.statusMessage = kLineLostText;
      showStatusMessage(session);
      break;
    case kLineNotReopenedRule:
      speaker.beep();
      printLine(session);
      printLine(session, "*** Line not reopened: " + Bytes(failure.what()));
      st.lineLost = true;
      // A device that is only away now is waited for, as a lost line is.
      st.lineAwaited = lineMayComeBack(failure);
      // The text must agree with lineAwaited: it tells the user either that the program is waiting
      // for the device or that Alt-H is needed.
      st.lineLostText = st.statusMessage = st.lineAwaited ? kLineAwaitedText : "Line closed: Alt-H tries again";
      showStatusMessage(session);
      break;
    case kLineAwaitedRule:
      speaker.beep();
      printLine(session, "*** Line not opened: " + Bytes(failure.what()));
      printLine(session, "(waiting for it; Alt-F names another line, Alt-X leaves)");
      session.line().closeLine();
      // Awaited whatever the failure was, where the rule above first asks whether the line may
      // come back.
      st.lineLost = st.lineAwaited = true;
      st.lineLostText = st.statusMessage = kLineAwaitedText;
      showStatusMessage(session);
      break;
    case kLineClosedRule:
      speaker.beep();
      break;
    default:  // rules whose action is only where the program goes on
      break;
  }
}

}  // namespace

Bytes fileErrorText(ErrorCondition condition) {
  // The three name-related conditions share one text. A condition not listed gives an empty one,
  // which the callers put between "***" and "Try again."
  switch (condition) {
    case ErrorCondition::BadFileNumber:
    case ErrorCondition::BadFileName:
    case ErrorCondition::TooManyFiles:
      return "Not a valid file name.";
    case ErrorCondition::FileNotFound:
      return "File not found.";
    case ErrorCondition::DiskWriteProtected:
      return "Disk is write protected.";
    case ErrorCondition::DiskNotReady:
      return "Check disk drive.";
    case ErrorCondition::DiskMediaError:
      return "Disk media error.";
    default:
      return {};
  }
}

ResumePoint handleFailure(Session& session, const Failure& failure, FailureSite site) {
  // Decided before anything is done, because the decision reads the session's state and act
  // changes it, for instance by turning printout off.
  const Recovery recovery = decideRecovery(failure, site, session.state);
  try {
    act(session, recovery, failure, site);
  } catch (const Failure& second) {
    // The action itself failed, so no further recovery is tried, which could fail in the same way
    // without end. The report names this second failure, not the first.
    closeEverything(session);
    throw ProgramExit{kExitNonRecoverable, failureReport(session.edition, second, site)};
  }
  return recovery.point;
}

void recover(Session& session, const Failure& failure, FailureSite site, ResumePoint here) {
  // Returns only if the program goes on at `here`, so the caller may simply continue after it. The
  // scrollback view passes TerminalLoop; a recovery that leads elsewhere unwinds it.
  const ResumePoint point = handleFailure(session, failure, site);
  if (point != here) throw Resume{point};
}

}  // namespace corvane
