// The one wait of the program: every pause, poll loop and timed wait goes through it.
#pragma once
#include <optional>

#include "platform/clock.h"

namespace corvane {

class Idle {
 public:
  virtual ~Idle() = default;
  // Returns when new input (a key, line bytes) has arrived or the deadline has come;
  // without a deadline it waits for input alone. The real platform draws the screen
  // and blocks in poll(); the headless one advances virtual time.
  virtual void idle(std::optional<Micros> deadline) = 0;
};

// Waits through idle() until the clock reaches the deadline.
void waitUntil(Idle& idle, const Clock& clock, Micros deadline);

// How long a wait for something idle() does not watch (a modem signal, a printer
// pipe) sleeps before it looks again.
inline constexpr Micros kLookAgainInterval = 10'000;

// One wait through idle() before looking again: it returns by the deadline, if any,
// and after kLookAgainInterval at most.
void idleBeforeLookingAgain(Idle& idle, const Clock& clock, std::optional<Micros> deadline);

}  // namespace corvane
