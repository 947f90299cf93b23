#include "transfer/ten_second_cycle.h"

#include <algorithm>

namespace corvane {

namespace {

constexpr int kDaySeconds = 24 * 3600;
constexpr Micros kSecond = 1'000'000;
// In the last second of a period the whole second is looked at this often.
constexpr Micros kSecondLook = kSecond / 20;

}  // namespace

bool TenSecondCycle::over(TransferTime at) const {
  int advanced = at.secondOfDay - startSecond_;
  if (advanced < 0) advanced += kDaySeconds;
  return advanced >= 10;
}

Micros TenSecondCycle::nextLook(TransferTime at) const {
  return std::max(startTime_ + 9 * kSecond, at.now + kSecondLook);
}

}  // namespace corvane
