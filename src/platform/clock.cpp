/*
 * Turns one reading of the local time into text or a number.
 */
#include "platform/clock.h"

#include <cstdio>

namespace corvane {

Bytes timeText(const Clock& clock) {
  LocalTime t = clock.localTime();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

Bytes dateText(const Clock& clock) {
  LocalTime t = clock.localTime();
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month, t.day, t.year);
  return buf;
}

// 01:02:03 gives 3600 + 120 + 3 = 3723; the count starts again from 0 at midnight.
int secondsOfDay(const Clock& clock) {
  LocalTime t = clock.localTime();
  return t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace corvane
