// The line's speed and format as the settings, the parameters menu and the dialing
// directory give them: the four texts, kept as given, and their values, read once.
#pragma once
#include "platform/bytes.h"

namespace corvane {

class CommParams {
 public:
  CommParams() = default;
  CommParams(Bytes baud, Bytes parity, Bytes dataBits, Bytes stopBits);

  const Bytes& baud() const { return baud_; }
  const Bytes& parity() const { return parity_; }
  const Bytes& dataBits() const { return dataBits_; }
  const Bytes& stopBits() const { return stopBits_; }

  // Bit/s, as a number is read from a setting; 0 when the text holds no speed.
  long speed() const { return speed_; }
  // The speed, or 300 bit/s (the slowest line) when the text holds none: for the waits
  // that are worked out from it.
  long speedOrSlowest() const { return speed_ > 0 ? speed_ : 300; }
  // 5 to 8; 0 when the text is not one of them.
  int dataBitCount() const { return dataBitCount_; }

  bool operator==(const CommParams&) const = default;

 private:
  Bytes baud_, parity_, dataBits_, stopBits_;
  long speed_ = 0;
  int dataBitCount_ = 0;
};

}  // namespace corvane
