#include "platform/idle.h"
#include "platform/platform.h"
#include "platform/speaker.h"

namespace corvane {

void waitUntil(Idle& idle, const Clock& clock, Micros deadline) {
  while (clock.now() < deadline) idle.idle(deadline);
}

void idleBeforeLookingAgain(Idle& idle, const Clock& clock, std::optional<Micros> deadline) {
  Micros next = clock.now() + kLookAgainInterval;
  idle.idle(deadline && *deadline < next ? *deadline : next);
}

Key waitKey(Platform& platform) {
  for (;;) {
    if (auto key = platform.pollKey()) return *key;
    platform.idle(platform.keyboard().pendingDeadline());
  }
}

// The count of the time of day, carried over midnight so that the wait still ends.
void waitSeconds(Platform& platform, int seconds) {
  Clock& clock = platform.clock();
  constexpr int kDay = 24 * 3600;
  int previous = secondsOfDay(clock);
  long elapsedDays = 0;
  const long deadline = previous + seconds;
  for (;;) {
    int now = secondsOfDay(clock);
    if (now < previous) ++elapsedDays;
    previous = now;
    if (now + elapsedDays * kDay > deadline) return;
    // The time of day counts whole seconds only: look again every 1/20 second.
    platform.idle(clock.now() + 1'000'000 / 20);
  }
}

void Speaker::tone(int frequency, double ticks) {
  waitUntil(idle_, clock_, busyUntil_);
  if (frequency != kSilence) bell_.ring();
  busyUntil_ = clock_.now() + ticksToMicros(ticks);
}

}  // namespace corvane
