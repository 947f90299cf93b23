#include "platform/modem/paced_wire.h"

#include <algorithm>

namespace corvane {

Micros PacedWire::doneAt(std::size_t count) const {
  // Rounded up: a byte is due once its last bit is through.
  const Micros bits = static_cast<Micros>(count) * kBitsPerByte * 1'000'000;
  return since_ + (bits + baud_ - 1) / baud_;
}

void PacedWire::push(ByteView bytes, Micros now) {
  if (bytes.empty()) return;
  // An idle wire starts again now; a busy one carries the new bytes after the others.
  if (empty() && doneAt(sent_) <= now) {
    since_ = now;
    sent_ = 0;
  }
  bytes_.append(bytes);
}

Bytes PacedWire::take(Micros now, std::size_t most) {
  std::size_t n = std::min(size(), most);
  if (paced() && n > 0) {
    const Micros elapsed = std::max<Micros>(0, now - since_);
    const auto through = static_cast<std::size_t>(elapsed * baud_ / (kBitsPerByte * 1'000'000));
    n = std::min(n, through > sent_ ? through - sent_ : 0);
  }
  Bytes out = bytes_.substr(start_, n);
  start_ += n;
  sent_ += n;
  if (start_ == bytes_.size()) {
    bytes_.clear();
    start_ = 0;
  } else if (start_ >= 4096) {
    bytes_.erase(0, start_);
    start_ = 0;
  }
  return out;
}

std::optional<Micros> PacedWire::nextDue() const {
  if (empty()) return std::nullopt;
  if (!paced()) return since_;
  return doneAt(sent_ + 1);
}

void PacedWire::clear() {
  bytes_.clear();
  start_ = 0;
  sent_ = 0;
}

}  // namespace corvane
