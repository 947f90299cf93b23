/*
 * Ends the run by releasing the files and the line, telling the user, and throwing ProgramExit
 * with a status and a report. The ordinary exit prints and sounds its tones before closing, and
 * the serial-port exit finishes through it. The two error stops close everything first, then beep
 * and put their message on the status line.
 */
#include "session/program_end.h"

#include <utility>

#include "session/file_slots.h"
#include "session/resume.h"
#include "session/screen_text.h"
#include "session/status_line.h"

namespace corvane {

void closeEverything(Session& session) {
  // Slots are closed quietly, so a Failure from one of them does not keep the line from being
  // closed.
  closeAllSlots(session);
  session.line().closeLine();
}

void exitProgram(Session& session, int status, std::string report) {
  printLine(session);
  printLine(session);
  printLine(session, "(returning to DOS)");
  // The second tone waits for the first, so the pause is the first tone's length.
  Speaker& speaker = session.platform.speaker();
  speaker.tone(kSilence, session.edition.exitFirstToneTicks);
  speaker.tone(kSilence, 1);
  closeEverything(session);
  throw ProgramExit{status, std::move(report)};
}

void noSerialPortExit(Session& session) {
  session.platform.speaker().beep();
  printLine(session);
  printLine(session, "*** This program requires that you have a serial port.");
  const Bytes& reason = session.lineFailureReason;
  // exitProgram() does not return, so the lines below run only when there is a reason to show.
  if (reason.empty()) exitProgram(session, kExitNoSerialPort);
  printLine(session, "(" + reason + ")");
  exitProgram(session, kExitNoSerialPort, session.edition.programName + ": " + reason);
}

Bytes nonRecoverableText(ErrorCondition condition, FailureSite site) {
  return " Sorry, NON-RECOVERABLE ERROR " + joinedNumber(conditionNumber(condition)) + " at line" +
         joinedNumber(locationNumber(site));
}

std::string failureReport(const Edition& edition, const Failure& failure, FailureSite site) {
  std::string report = edition.programName;
  report += ": non-recoverable error " + std::to_string(failure.number()) + " at line " +
            std::to_string(locationNumber(site));
  // The colon is added along with the detail, so a failure without text leaves no dangling colon.
  if (*failure.what()) report += std::string(": ") + failure.what();
  return report;
}

void nonRecoverableStop(Session& session, const Failure& failure, FailureSite site) {
  // Closed before anything is shown, so the files and the line are already released if the display
  // fails.
  closeEverything(session);
  session.platform.speaker().beep();
  session.state.statusMessage = nonRecoverableText(failure.condition(), site);
  showStatusMessage(session);
  throw ProgramExit{kExitNonRecoverable, failureReport(session.edition, failure, site)};
}

void unownedResumeStop(Session& session, ResumePoint point) {
  closeEverything(session);
  session.platform.speaker().beep();
  const std::string where = std::to_string(static_cast<int>(point));
  session.state.statusMessage = " Sorry, PROGRAM ERROR: resume point " + where + " has no place to go on";
  showStatusMessage(session);
  // The status is the same as for a non-recoverable error; the report's wording tells the two
  // apart.
  throw ProgramExit{kExitNonRecoverable,
                    session.edition.programName + ": program error: resume point " + where + " reached the terminal loop"};
}

}  // namespace corvane
