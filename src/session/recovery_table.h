// The decision of the error handler, kept apart from its messages: which rule a
// failure at a site falls under, and where the program goes on after it.
#pragma once
#include "platform/failure.h"
#include "session/failure_site.h"
#include "session/resume.h"
#include "session/session_state.h"

namespace corvane {

struct Recovery {
  int rule = 0;  // the first rule of the handler that matched
  ResumePoint point = ResumePoint::ProgramEnd;
  bool operator==(const Recovery&) const = default;
};

inline constexpr int kNonRecoverableRule = 25;
// The line stopped answering (unplugged, hung up by the peer): it is closed, instead of
// every later use of it failing, and tried again every second until it opens (or Alt-H
// reopens it). A transfer on it ends.
inline constexpr int kLineLostRule = 26;
// Alt-H or the parameters menu could not reopen the device: the program goes on with
// the line closed.
inline constexpr int kLineNotReopenedRule = 27;
// The line is used while it is closed after one of the two above.
inline constexpr int kLineClosedRule = 28;
// A name at the Alt-key set prompts that is no file name (a wildcard, a directory):
// said so, and the prompt again, rather than the end of the program.
inline constexpr int kBadAltKeysFileNameRule = 29;
// One of the program's own files is something it cannot use (a directory, a FIFO, a
// device, a link that leads nowhere): said so, instead of the end of the program.
inline constexpr int kFileRefusedRule = 30;

// The line's device cannot be opened now but may be another time: absent (unplugged,
// no hardware behind the name yet), in use (busy, locked by another program) or not
// permitted (yet: udev sets the group of a device plugged in a moment after it
// appears). A device that refuses the settings, a name that is no device, or a
// malformed specification never opens, however long one waits.
inline constexpr int kLineAwaitedRule = 31;
// A try of a lost line's device that found it still away: nothing to say again.
inline constexpr int kLineStillAwayRule = 32;
inline constexpr int kLastRule = kLineStillAwayRule;

// Start-up steps 1 to 8, the reading of the defaults file included.
bool isEarlyStartupSite(FailureSite site);

// The failure of opening the line is one of a device that is away for now (see
// kLineAwaitedRule), judged by its errno value; one without an errno value (a lock
// refusal) counts as in use.
bool lineMayComeBack(const Failure& failure);

// `deviceMayComeBack`: what lineMayComeBack says of the failure.
Recovery decideRecovery(ErrorCondition condition, FailureSite site, const SessionState& state,
                        bool deviceMayComeBack = false);
// For the failure itself: a lost line (Failure::lineLost) loses the line wherever it
// happens, a transfer's steps included.
Recovery decideRecovery(const Failure& failure, FailureSite site, const SessionState& state);

}  // namespace corvane
