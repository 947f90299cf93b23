// A period of XMODEM's waits: over once the time of day has moved on by 10 whole seconds
// since it began (9 to 10 seconds of real time, across midnight too).
#pragma once
#include "transfer/protocol.h"

namespace corvane {

class TenSecondCycle {
 public:
  void restart(TransferTime at) {
    startSecond_ = at.secondOfDay;
    startTime_ = at.now;
  }
  bool over(TransferTime at) const;
  // When to look again: the period cannot be over before 9 seconds have passed, and
  // from then on the whole second may turn at any moment.
  Micros nextLook(TransferTime at) const;

 private:
  int startSecond_ = 0;
  Micros startTime_ = 0;
};

}  // namespace corvane
