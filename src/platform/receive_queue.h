// The serial line's receive queue: a ring of received bytes in arrival order.
#pragma once
#include <array>
#include <cstddef>

#include "platform/bytes.h"

namespace corvane {

class ReceiveQueue {
 public:
  static constexpr std::size_t kCapacity = 4096;

  std::size_t size() const { return count_; }
  std::size_t freeSpace() const { return kCapacity - count_; }
  bool empty() const { return count_ == 0; }
  void clear() { head_ = count_ = 0; }
  // Appends as many of the bytes as fit; returns how many were taken.
  std::size_t push(ByteView bytes);
  // Removes and returns the n oldest bytes (n is cut to size()).
  Bytes pop(std::size_t n);

 private:
  std::array<char, kCapacity> ring_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace corvane
