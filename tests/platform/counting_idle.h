// The program's idle wait for tests of one component on real devices: it sleeps (in
// short slices, as the platform's wait would wake for input), counts the waits and
// the deadlines it was given, and can end the run from a wait as SIGTERM would.
#pragma once
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/idle.h"
#include "platform/platform.h"

namespace corvane {

class CountingIdle : public Idle {
 public:
  explicit CountingIdle(const Clock& clock) : clock_(clock) {}

  void idle(std::optional<Micros> deadline) override {
    ++calls_;
    deadlines_.push_back(deadline);
    if (terminateAt_ && calls_ >= *terminateAt_) throw TerminationRequested{SIGTERM};
    Micros left = deadline ? *deadline - clock_.now() : kSlice;
    if (left <= 0) return;
    ::poll(nullptr, 0, static_cast<int>((std::min(left, kSlice) + 999) / 1000));
  }

  // The n-th wait from now on ends the run with TerminationRequested.
  void terminateAtWait(std::uint64_t n) { terminateAt_ = calls_ + n; }
  std::uint64_t calls() const { return calls_; }
  const std::vector<std::optional<Micros>>& deadlines() const { return deadlines_; }

 private:
  static constexpr Micros kSlice = 10'000;
  const Clock& clock_;
  std::uint64_t calls_ = 0;
  std::optional<std::uint64_t> terminateAt_;
  std::vector<std::optional<Micros>> deadlines_;
};

}  // namespace corvane
