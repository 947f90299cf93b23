/*
 * Timed waits and key checks, built on the session's platform clock, line and keyboard. Waits idle
 * until a deadline and then look again, so waking early does no harm. TenSecondCycle measures its
 * period in whole seconds of the day and uses the running clock to choose the next look.
 */
#include "transfer/xmodem_line.h"

#include <algorithm>

#include "platform/scan_codes.h"

namespace corvane::xmodem {

namespace {

constexpr int kDaySeconds = 24 * 3600;
constexpr Micros kSecond = 1'000'000;
// In the last second of a period the whole second is looked at this often.
constexpr Micros kSecondLook = kSecond / 20;

}  // namespace

void idleUntil(Session& session, Micros deadline) {
  if (session.platform.clock().now() < deadline) session.platform.idle(deadline);
}

Bytes readBatch(Session& session, Micros longest) {
  SerialLine& line = session.line();
  const Micros deadline = session.platform.clock().now() + longest;
  for (;;) {
    // Looked at before the deadline, so bytes already waiting are returned even when `longest` is
    // zero.
    if (std::size_t n = line.pendingCount()) return line.receiveBytes(n);
    if (session.platform.clock().now() >= deadline) return {};
    session.platform.idle(deadline);
  }
}

void purgeLine(Session& session) {
  SerialLine& line = session.line();
  while (std::size_t n = line.pendingCount()) line.receiveBytes(n);
}

bool pollCancelKey(Session& session) {
  std::optional<Key> key = session.platform.pollKey();
  return key && key->extended && (key->code == scan::AltR || key->code == scan::AltT);
}

void TenSecondCycle::restart() {
  startSecond_ = secondsOfDay(clock_);
  startTime_ = clock_.now();
}

bool TenSecondCycle::over() const {
  int advanced = secondsOfDay(clock_) - startSecond_;
  // Past midnight the difference is negative: from second 86395 to second 5 gives -86390,
  // corrected to 10, so the period is over.
  if (advanced < 0) advanced += kDaySeconds;
  return advanced >= 10;
}

Micros TenSecondCycle::nextLook() const {
  // Three seconds in, this gives the 9-second mark; after that, 50 ms from now.
  return std::max(startTime_ + 9 * kSecond, clock_.now() + kSecondLook);
}

}  // namespace corvane::xmodem
