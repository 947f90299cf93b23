// A bell for tests: counts the rings and keeps the virtual time of each.
#pragma once
#include <cstddef>
#include <vector>

#include "platform/clock.h"
#include "platform/speaker.h"

namespace corvane {

class RecordingBell : public Bell {
 public:
  explicit RecordingBell(const Clock& clock) : clock_(clock) {}
  void ring() override;

  std::size_t rings() const { return times_.size(); }
  const std::vector<Micros>& times() const { return times_; }
  void clear() { times_.clear(); }

 private:
  const Clock& clock_;
  std::vector<Micros> times_;
};

}  // namespace corvane
