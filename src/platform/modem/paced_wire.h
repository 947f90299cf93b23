// One direction of the built-in modem's serial cable: bytes go through at the line's
// speed, 10 bits a byte, as they would between a modem and a real serial port. At
// 115200 bit/s and above they are not held back at all.
#pragma once
#include <algorithm>
#include <cstddef>
#include <optional>

#include "platform/bytes.h"
#include "platform/clock.h"

namespace corvane {

class PacedWire {
 public:
  static constexpr long kUnpacedFrom = 115200;
  static constexpr Micros kBitsPerByte = 10;

  void setSpeed(long baud) { baud_ = baud > 0 ? baud : 300; }
  long speed() const { return baud_; }
  void push(ByteView bytes, Micros now);
  // The bytes whose time has come, at most `most` of them.
  Bytes take(Micros now, std::size_t most);
  std::size_t size() const { return bytes_.size() - start_; }
  bool empty() const { return size() == 0; }
  // False at speeds that are not held back: bytes may then skip the wire.
  bool paced() const { return baud_ < kUnpacedFrom; }
  // When the next byte is due; none when the wire is empty.
  std::optional<Micros> nextDue() const;
  void clear();
  // When everything pushed so far has gone through (now, when that is past).
  Micros idleAt(Micros now) const { return std::max(now, paced() ? doneAt(sent_ + size()) : now); }

 private:
  // When the bytes counted since the wire last started have all gone through.
  Micros doneAt(std::size_t count) const;

  long baud_ = 300;
  Bytes bytes_;
  std::size_t start_ = 0;
  Micros since_ = 0;      // the wire has been busy since then...
  std::size_t sent_ = 0;  // ...and has carried this many bytes
};

}  // namespace corvane
