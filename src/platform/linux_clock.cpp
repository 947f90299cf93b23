#include "platform/linux_clock.h"

#include <ctime>

namespace corvane {

Micros LinuxClock::now() const {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<Micros>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

LocalTime LinuxClock::localTime() const {
  std::time_t seconds = std::time(nullptr);
  std::tm t{};
  ::localtime_r(&seconds, &t);
  // A leap second (tm_sec 60) is shown as 59: the time text never reads :60.
  return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec > 59 ? 59 : t.tm_sec};
}

}  // namespace corvane
