// Time of day and a monotonic clock; real in the program, virtual in tests.
#pragma once
#include <cstdint>

#include "platform/bytes.h"

namespace corvane {

// Microseconds on a monotonic scale (only differences matter).
using Micros = std::int64_t;

struct LocalTime {
  int year, month, day;      // 2026, 1-12, 1-31
  int hour, minute, second;  // 0-23, 0-59, 0-59
};

inline constexpr double kTicksPerSecond = 18.2;
inline constexpr Micros ticksToMicros(double ticks) { return static_cast<Micros>(ticks * 1e6 / kTicksPerSecond); }

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Micros now() const = 0;
  virtual LocalTime localTime() const = 0;
};

Bytes timeText(const Clock& clock);      // hh:mm:ss, 24-hour
Bytes dateText(const Clock& clock);      // mm-dd-yyyy
int secondsOfDay(const Clock& clock);    // h*3600 + m*60 + s

}  // namespace corvane
