// Where a transmission stands between two passes of the terminal loop: one without a
// protocol sends one record a pass, so everything else goes on in between; one with a
// protocol runs to its end, and stays here only when a failure broke it off (the next
// pass cancels it).
#pragma once
#include <cstddef>
#include <optional>

#include "platform/bytes.h"
#include "platform/keyboard.h"

namespace corvane {

struct Transmission {
  char option = 0;  // the option letter it was started with (0: none)
  long fileLength = 0;
  long record = 0;  // records taken so far; the next pass takes record + 1
  long bytesPerMinute = 1;
  Bytes pacingArgument;     // what the remote's prompt must hold (paced)
  double pacingValue = 0;   // seconds to pause after each line instead (paced)
  // A paced record stopped after a line end for a command key: its bytes and where
  // the next pass goes on in them.
  Bytes pacedRecord;
  std::optional<std::size_t> pacedResumeAt;
  bool commandKey = false;     // a command key ended the last pace wait
  std::optional<Key> lastKey;  // the key the pace wait read last
  bool paused = false;         // held by XOFF until XON or Alt-O
};

}  // namespace corvane
