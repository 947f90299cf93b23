// The PC speaker: the bell, and tones that keep the PC's timing.
#pragma once
#include "platform/clock.h"
#include "platform/idle.h"

namespace corvane {

class Bell {
 public:
  virtual ~Bell() = default;
  virtual void ring() = 0;  // the terminal bell (or a count, in tests)
};

inline constexpr int kSilence = 32767;

class Speaker {
 public:
  Speaker(Bell& bell, const Clock& clock, Idle& idle) : bell_(bell), clock_(clock), idle_(idle) {}
  // 800 Hz for a quarter second on the PC: here the bell.
  void beep() { bell_.ring(); }
  // Starts a tone of `ticks` clock ticks and returns; a following tone first waits
  // until this one has ended. An audible tone rings the bell at its start.
  void tone(int frequency, double ticks);

 private:
  Bell& bell_;
  const Clock& clock_;
  Idle& idle_;
  Micros busyUntil_ = 0;
};

}  // namespace corvane
