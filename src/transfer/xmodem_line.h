// What both XMODEM directions do on the line and the keyboard while a transfer runs:
// timed batch reads, purging, the cancel keys and the 10-second cycle of the waits.
#pragma once
#include "session/session.h"

namespace corvane::xmodem {

// How long readBatch waits for the first byte: 72 clock ticks, about 4 seconds.
inline constexpr double kBatchTicks = 72;

// Every byte waiting, as soon as there is one; empty once `longest` has passed quietly.
Bytes readBatch(Session& session, Micros longest = ticksToMicros(kBatchTicks));
// Reads and drops what waits on the line until nothing does.
void purgeLine(Session& session);
// One look at the keyboard: true for Alt-R or Alt-T; any other key is dropped.
bool pollCancelKey(Session& session);

// A period of the waits: over once the time of day has moved on by 10 whole seconds
// since it began (9 to 10 seconds of real time, across midnight too).
class TenSecondCycle {
 public:
  explicit TenSecondCycle(const Clock& clock) : clock_(clock) { restart(); }
  void restart();
  bool over() const;
  // When to look again: the period cannot be over before 9 seconds have passed, and
  // from then on the whole second may turn at any moment.
  Micros nextLook() const;

 private:
  const Clock& clock_;
  int startSecond_ = 0;
  Micros startTime_ = 0;
};

// Waits until the line has bytes, the keyboard a key, or the deadline comes.
void idleUntil(Session& session, Micros deadline);

}  // namespace corvane::xmodem
