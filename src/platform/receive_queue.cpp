/*
 * Moves bytes through the ring in at most two copies, as a run may wrap past its end.
 */
#include "platform/receive_queue.h"

#include <algorithm>
#include <cstring>

namespace corvane {

std::size_t ReceiveQueue::push(ByteView bytes) {
  std::size_t n = std::min(bytes.size(), freeSpace());
  std::size_t tail = (head_ + count_) % kCapacity;
  // With the tail at 4090, 10 bytes split into 6 up to the end and 4 from index 0.
  std::size_t first = std::min(n, kCapacity - tail);
  std::memcpy(ring_.data() + tail, bytes.data(), first);
  std::memcpy(ring_.data(), bytes.data() + first, n - first);
  count_ += n;
  return n;
}

Bytes ReceiveQueue::pop(std::size_t n) {
  n = std::min(n, count_);
  Bytes out;
  out.reserve(n);
  std::size_t first = std::min(n, kCapacity - head_);
  out.append(ring_.data() + head_, first);
  out.append(ring_.data(), n - first);
  head_ = (head_ + n) % kCapacity;
  count_ -= n;
  return out;
}

}  // namespace corvane
