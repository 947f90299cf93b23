// The one error handler of the run: a failure at a site becomes a message and the
// point where the program goes on.
#pragma once
#include "platform/failure.h"
#include "session/failure_site.h"
#include "session/resume.h"
#include "session/session.h"

namespace corvane {

// Row 25 while the line is closed and its device waited for.
inline constexpr const char* kLineLostText = "Line lost: waiting for it to come back (Alt-H reopens it now)";
inline constexpr const char* kLineAwaitedText = "Line closed: waiting for the device (Alt-H tries it now)";

// Shows what the failure calls for and returns where the program goes on. The
// non-recoverable stop, and a second failure while the handler runs, end the program
// (throw ProgramExit).
ResumePoint handleFailure(Session& session, const Failure& failure, FailureSite site);

// handleFailure, then returns when the program goes on at `here` (the caller's own
// resume point), otherwise throws Resume{point} to the resume point that owns it.
void recover(Session& session, const Failure& failure, FailureSite site, ResumePoint here);

// Runs `step`; a Failure in it goes to recover() as at `site`. True when the step ran
// through, false when it failed and the program goes on at `here`.
template <class Step>
bool attempt(Session& session, FailureSite site, ResumePoint here, Step&& step) {
  try {
    step();
    return true;
  } catch (const Failure& failure) {
    recover(session, failure, site, here);
    return false;
  }
}

// The text for a failure of a file: "File not found." and the like, empty for others.
Bytes fileErrorText(ErrorCondition condition);

}  // namespace corvane
