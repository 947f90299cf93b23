/*
 * Compares LinuxClock with the system's own clocks by reading those before and after it, so the
 * checks need no tolerance for a slow machine.
 */
#include "platform/linux_clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <tuple>

namespace corvane {
namespace {

Micros monotonicMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The division rounds down; rounding up could put an earlier reading after a later one.
  return static_cast<Micros>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

TEST(LinuxClock, NowIsTheMonotonicClockInMicroseconds) {
  LinuxClock clock;
  Micros before = monotonicMicros();
  Micros first = clock.now();
  Micros second = clock.now();
  Micros after = monotonicMicros();
  EXPECT_LE(before, first);
  EXPECT_LE(first, second);
  EXPECT_LE(second, after);
}

// Tuples compare from the left, so with the year first, an earlier local time is also the smaller
// tuple.
std::tuple<int, int, int, int, int, int> fields(const LocalTime& t) {
  return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

std::tuple<int, int, int, int, int, int> fields(std::time_t seconds) {
  std::tm t{};
  localtime_r(&seconds, &t);
  // tm counts years from 1900 and months from 0.
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

TEST(LinuxClock, LocalTimeIsTheTimeOfDayWithFieldsInRange) {
  LinuxClock clock;
  std::time_t before = std::time(nullptr);
  LocalTime t = clock.localTime();
  std::time_t after = std::time(nullptr);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12) << t.month;
  EXPECT_TRUE(t.day >= 1 && t.day <= 31) << t.day;
  EXPECT_TRUE(t.hour >= 0 && t.hour <= 23) << t.hour;
  EXPECT_TRUE(t.minute >= 0 && t.minute <= 59) << t.minute;
  EXPECT_TRUE(t.second >= 0 && t.second <= 59) << t.second;
  // The second may change between the calls, so the time is bracketed and not compared for
  // equality.
  EXPECT_LE(fields(before), fields(t));
  EXPECT_LE(fields(t), fields(after));
}

}  // namespace
}  // namespace corvane
