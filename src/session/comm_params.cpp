#include "session/comm_params.h"

#include <algorithm>
#include <utility>

#include "session/defaults_table.h"

namespace corvane {

namespace {

constexpr double kFastestSpeed = 4'000'000;  // past any serial line's

}  // namespace

CommParams::CommParams(Bytes baud, Bytes parity, Bytes dataBits, Bytes stopBits)
    : baud_(std::move(baud)), parity_(std::move(parity)), dataBits_(std::move(dataBits)),
      stopBits_(std::move(stopBits)) {
  const double speed = numericValue(baud_);
  speed_ = speed >= 1 ? static_cast<long>(std::min(speed, kFastestSpeed)) : 0;
  // Exactly one digit, as the line's specification takes it.
  if (dataBits_.size() == 1 && dataBits_[0] >= '5' && dataBits_[0] <= '8') dataBitCount_ = dataBits_[0] - '0';
}

}  // namespace corvane
