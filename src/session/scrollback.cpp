#include "session/scrollback.h"

#include <type_traits>

namespace corvane {

namespace {

// A row is kept as runs: the colour's byte (foreground 0-31 | background << 5), the
// count of cells, then each cell's character: a byte below kWide, or kWide and the
// character's three bytes, low first.
constexpr std::uint8_t kWide = 0xff;
using Char = decltype(Cell::ch);
static_assert(sizeof(Char) <= 4, "a character is kept in three bytes at most");

std::uint8_t colourByte(Colour colour) {
  return static_cast<std::uint8_t>((colour.foreground & 31) | (colour.background & 7) << 5);
}

Colour colourOf(std::uint8_t byte) { return Colour{byte & 31, byte >> 5}; }

bool blank(const Cell& cell) { return cell.ch == ' ' && cell.colour.background == 0; }

}  // namespace

void Scrollback::add(std::span<const Cell> row) {
  if (limit_ == 0) return;
  if (blocks_.empty() || blocks_.back().ends.size() == kRowsPerBlock) {
    if (!blocks_.empty()) blocks_.back().bytes.shrink_to_fit();
    Block& block = blocks_.emplace_back();
    block.ends.reserve(kRowsPerBlock);
    block.bytes.reserve(kRowsPerBlock * 48);
  }
  Block& block = blocks_.back();
  std::size_t kept = row.size();
  while (kept > 0 && blank(row[kept - 1])) --kept;
  std::vector<std::uint8_t>& out = block.bytes;
  for (std::size_t c = 0; c < kept;) {
    const Colour colour = row[c].colour;
    std::size_t runEnd = c + 1;
    while (runEnd < kept && row[runEnd].colour == colour) ++runEnd;
    out.push_back(colourByte(colour));
    out.push_back(static_cast<std::uint8_t>(runEnd - c));
    for (; c < runEnd; ++c) {
      const auto ch = static_cast<std::uint32_t>(row[c].ch);
      if (ch < kWide) {
        out.push_back(static_cast<std::uint8_t>(ch));
      } else {
        const std::uint8_t wide[4] = {kWide, static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(ch >> 8),
                                      static_cast<std::uint8_t>(ch >> 16)};
        out.insert(out.end(), wide, wide + 4);
      }
    }
  }
  block.ends.push_back(static_cast<std::uint32_t>(out.size()));
  ++end_;
  if (end_ - first_ > limit_) {
    ++first_;
    if (first_ - base_ == kRowsPerBlock) {
      blocks_.pop_front();
      base_ += kRowsPerBlock;
    }
  }
}

int Scrollback::row(std::uint64_t number, Row& out) const {
  out.fill(Cell{});
  if (number < first_ || number >= end_) return 0;
  const std::uint64_t k = number - base_;
  const Block& block = blocks_[static_cast<std::size_t>(k / kRowsPerBlock)];
  const std::size_t index = static_cast<std::size_t>(k % kRowsPerBlock);
  const std::uint8_t* p = block.bytes.data() + (index == 0 ? 0 : block.ends[index - 1]);
  const std::uint8_t* const stop = block.bytes.data() + block.ends[index];
  std::size_t c = 0;
  while (p < stop) {
    const Colour colour = colourOf(*p++);
    const std::size_t count = *p++;
    for (std::size_t i = 0; i < count && c < out.size(); ++i, ++c) {
      std::uint32_t ch = *p++;
      if (ch == kWide) {
        ch = static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
        p += 3;
      }
      out[c] = Cell{static_cast<Char>(ch), colour};
    }
  }
  return static_cast<int>(c);
}

std::size_t Scrollback::heldBytes() const {
  std::size_t total = sizeof *this;
  for (const Block& block : blocks_)
    total += sizeof block + block.bytes.capacity() + block.ends.capacity() * sizeof(std::uint32_t);
  return total;
}

}  // namespace corvane
