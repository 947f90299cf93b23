// Reads a fuzzer's input as the pieces a target needs: single bytes for choices and time
// steps, and chunks whose lengths come from the input too, so the fuzzer chooses where
// chunk boundaries fall.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

#include "platform/bytes.h"

namespace corvane::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }
  // The next byte, 0 past the end.
  std::uint8_t byte() { return empty() ? 0 : data_[pos_++]; }
  // A chunk of 1 to 256 bytes (fewer at the end): a length byte, then the bytes.
  Bytes chunk() {
    std::size_t length = std::size_t{byte()} + 1;
    return take(length);
  }
  // Up to `n` bytes.
  Bytes take(std::size_t n) {
    std::size_t length = n < size_ - pos_ ? n : size_ - pos_;
    if (empty()) length = 0;
    Bytes out(reinterpret_cast<const char*>(data_ + pos_), length);
    pos_ += length;
    return out;
  }
  Bytes rest() { return take(size_ - pos_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A property the program must keep was broken: the fuzzer records the input.
#define FUZZ_CHECK(condition)                                                   \
  do {                                                                          \
    if (!(condition)) {                                                         \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                             \
    }                                                                           \
  } while (0)

}  // namespace corvane::fuzz
