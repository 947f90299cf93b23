// The ways the program ends: the exit command, the no-serial-port exit, the
// non-recoverable stop, and the end a signal asks for. Each throws ProgramExit (or,
// for the signal, leaves it to the caller) after every file and the line are closed.
#pragma once
#include <string>

#include "platform/failure.h"
#include "session/failure_site.h"
#include "session/resume.h"
#include "session/session.h"

namespace corvane {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitNoSerialPort = 1;
inline constexpr int kExitNonRecoverable = 2;
// A signal ends the program with 128 + its number, as shells expect.
inline int exitStatusForSignal(int signal) { return 128 + signal; }

// Two empty lines, "(returning to DOS)", a clock tick, every file closed; the report is
// printed once the terminal is restored.
[[noreturn]] void exitProgram(Session& session, int status = kExitNormal, std::string report = {});
// Beep, "*** This program requires that you have a serial port." with the reason the
// line could not be opened, then the exit, reporting that reason.
[[noreturn]] void noSerialPortExit(Session& session);
// Files closed (DTR dropped), beep, the row-25 message; ends with the one-line report.
[[noreturn]] void nonRecoverableStop(Session& session, const Failure& failure, FailureSite site);
// The same stop for a fault of the program itself: a resume point that no running
// part owns reached the terminal loop.
[[noreturn]] void unownedResumeStop(Session& session, ResumePoint point);
// The row-25 text of the non-recoverable stop.
Bytes nonRecoverableText(ErrorCondition condition, FailureSite site);
// The one line printed after the terminal is restored.
std::string failureReport(const Edition& edition, const Failure& failure, FailureSite site);
// Every file slot and the serial line closed, reporting nothing.
void closeEverything(Session& session);

}  // namespace corvane
