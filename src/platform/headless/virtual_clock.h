// Virtual time for the headless platform: a monotonic count of microseconds from 0 that
// moves only when told to, and a wall clock that runs on with it.
#pragma once
#include <ctime>

#include "platform/clock.h"

namespace corvane {

class VirtualClock : public Clock {
 public:
  VirtualClock();

  Micros now() const override { return now_; }
  // The wall clock set last, plus the virtual time elapsed since.
  LocalTime localTime() const override;

  // From now on the wall clock shows `t` and runs on from there (as UTC, so the
  // machine's time zone never matters). The default is 2026-12-22 10:00:00.
  void setLocalTime(const LocalTime& t);
  // Moves time forward to `t`; a time already past leaves the clock where it is.
  void advanceTo(Micros t);
  void advanceBy(Micros d) { advanceTo(now_ + d); }

 private:
  Micros now_ = 0;
  Micros wallAtZero_ = 0;  // wall-clock microseconds since the epoch at virtual time 0
};

}  // namespace corvane
