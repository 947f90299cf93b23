// The real clock: the monotonic clock for ticks and waits, local time for the time of day.
#pragma once
#include "platform/clock.h"

namespace corvane {

class LinuxClock : public Clock {
 public:
  Micros now() const override;
  LocalTime localTime() const override;
};

}  // namespace corvane
