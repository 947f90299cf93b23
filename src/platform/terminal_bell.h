// The bell of the real terminal: a BEL written to it. BEL moves nothing, so it may go
// out between two draws of the screen.
#pragma once
#include "platform/speaker.h"

namespace corvane {

class TerminalBell : public Bell {
 public:
  explicit TerminalBell(int fd) : fd_(fd) {}
  void ring() override;

 private:
  int fd_;
};

}  // namespace corvane
