/*
 * Keeps the wall clock as an offset from virtual time, so advancing one counter moves both and
 * setting the date never disturbs pending deadlines.
 */
#include "platform/headless/virtual_clock.h"

namespace corvane {

VirtualClock::VirtualClock() { setLocalTime(LocalTime{2026, 12, 22, 10, 0, 0}); }

void VirtualClock::setLocalTime(const LocalTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // Taking off now_ here cancels the now_ that localTime() adds, so the clock shows `t` at this
  // very moment.
  wallAtZero_ = static_cast<Micros>(timegm(&tm)) * 1'000'000 - now_;
}

LocalTime VirtualClock::localTime() const {
  Micros wall = wallAtZero_ + now_;
  Micros seconds = wall / 1'000'000;
  // Division truncates toward zero, so times before 1970 need rounding down: -1 microsecond gives
  // 0, then -1, which is 23:59:59.
  if (wall < 0 && wall % 1'000'000 != 0) --seconds;
  auto whole = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&whole, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void VirtualClock::advanceTo(Micros t) {
  if (t > now_) now_ = t;
}

}  // namespace corvane
