// The rows that have left the text area (scrolled off the top, or cleared with the rest
// of it), oldest first, with their colours, up to a number of rows: past it the oldest
// go. Rows are kept compact: runs of one colour with their characters, a character in
// one byte when it fits (an escape and three bytes otherwise), trailing blanks left out.
#pragma once
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "platform/screen.h"

namespace corvane {

class Scrollback {
 public:
  static constexpr std::size_t kDefaultRows = 10'000;
  using Row = std::array<Cell, Screen::kMaxColumns>;

  explicit Scrollback(std::size_t limit = kDefaultRows) : limit_(limit) {}

  void add(std::span<const Cell> row);

  // Rows are numbered in the order they came, from 0; the oldest kept is first(), the
  // newest end() - 1.
  std::uint64_t first() const { return first_; }
  std::uint64_t end() const { return end_; }
  std::size_t size() const { return static_cast<std::size_t>(end_ - first_); }
  std::size_t limit() const { return limit_; }

  // Row `number` (first() <= number < end()) into `out`, blanks past what was kept;
  // returns how many cells were kept (the row without its trailing blanks).
  int row(std::uint64_t number, Row& out) const;

  // The memory the rows take.
  std::size_t heldBytes() const;

 private:
  static constexpr std::size_t kRowsPerBlock = 256;
  struct Block {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> ends;  // where each row's bytes end
  };

  std::size_t limit_;
  std::deque<Block> blocks_;
  std::uint64_t base_ = 0;  // the number of the front block's first row
  std::uint64_t first_ = 0, end_ = 0;
};

}  // namespace corvane
