// The rows that have left the text area (scrolled off the top, or cleared with the rest
// of it), oldest first, with their colours, up to a number of rows: past it the oldest
// go. Rows are kept compact: runs of one colour with their characters, a character in
// one byte when it fits (an escape and three bytes otherwise), trailing blanks left out.
// A row is taken as the screen's cell codes and given back as cells.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "platform/screen.h"

namespace corvane {

class Scrollback {
 public:
  static constexpr std::size_t kDefaultRows = 10'000;
  using Row = std::array<Cell, Screen::kMaxColumns>;

  explicit Scrollback(std::size_t limit = kDefaultRows) : limit_(limit) {}

  // A row as the screen's codes (Screen::unpack makes each a cell), up to 80 of them.
  void add(std::span<const Screen::Code> row);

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
  // Rows go into blocks of a fixed size, each row's bytes after the one before; a block
  // goes when its newest row has.
  static constexpr std::size_t kBlockBytes = 32 * 1024;
  static constexpr std::size_t kRowsPerBlock = 1024;  // the most, for blank rows
  struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::vector<std::uint16_t> ends;  // where each row's bytes end
    std::uint64_t firstRow = 0;       // the number of its first row
  };
  const Block& blockOf(std::uint64_t number) const;

  std::size_t limit_;
  std::deque<Block> blocks_;
  std::unique_ptr<std::uint8_t[]> spare_;  // the bytes of the last block gone, for the next
  std::uint64_t first_ = 0, end_ = 0;
};

}  // namespace corvane
