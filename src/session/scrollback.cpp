#include "session/scrollback.h"

// The rows are packed in loops that GCC turns into vector instructions at -O2 only with
// this cost model; said here, for the functions of this file, it holds through the
// link-time optimisation of the static programs too.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("vect-cost-model=dynamic")
#endif

#include <algorithm>
#include <cstring>

namespace corvane {

namespace {

// A row is kept as runs: the colour's byte (foreground 0-31 | background << 5), the
// count of cells, then each cell's character: a byte below kWide, or kWide and the
// character's three bytes, low first.
constexpr std::uint8_t kWide = 0xff;
using Char = decltype(Cell::ch);
static_assert(sizeof(Char) <= 4, "a character is kept in three bytes at most");
// The most a row can take: every cell a run of its own with a wide character.
constexpr std::size_t kLongestRow = Screen::kMaxColumns * 6;

std::uint8_t colourByte(Colour colour) {
  return static_cast<std::uint8_t>((colour.foreground & 31) | (colour.background & 7) << 5);
}

Colour colourOf(std::uint8_t byte) { return Colour{byte & 31, byte >> 5}; }

// A space on black shows nothing.
bool blank(Screen::Code code) {
  const Cell cell = Screen::unpack(code);
  return cell.ch == ' ' && cell.colour.background == 0;
}

// The screen's blank, eight at a time: most rows end in a run of them.
constexpr std::size_t kBlankRun = 8;
const std::array<Screen::Code, kBlankRun> kBlanks = [] {
  std::array<Screen::Code, kBlankRun> blanks;
  blanks.fill(Screen::codeOf(Cell{}));
  return blanks;
}();

// How many cells of the row are left without its trailing blanks.
std::size_t keptOf(std::span<const Screen::Code> row) {
  std::size_t kept = std::min(row.size(), static_cast<std::size_t>(Screen::kMaxColumns));
  while (kept >= kBlankRun && std::memcmp(&row[kept - kBlankRun], kBlanks.data(), sizeof kBlanks) == 0) kept -= kBlankRun;
  while (kept > 0 && blank(row[kept - 1])) --kept;
  return kept;
}

// The common row, of one colour with every character in a byte, is taken whole, in
// loops the compiler turns into vector instructions.
// The bits in which the codes differ from the first are gathered: the colour is the
// same throughout when they leave it as it is.
bool oneColourInBytes(const Screen::Code* row, std::size_t kept, Screen::Code first) {
  // A character below kWide, and one more, stays below 256: no bit above the low eight.
  // A character CP437 lacks sets a bit of the upper half.
  Screen::Code differ = 0, any = 0;
  std::uint32_t above = 0;
  for (std::size_t c = 0; c < kept; ++c) {
    differ |= static_cast<Screen::Code>(row[c] ^ first);
    any |= row[c];
    above |= (row[c] & 0xffu) + 1;
  }
  return Screen::sameColour(static_cast<Screen::Code>(first ^ differ), first) && (above & ~0xffu) == 0 &&
         (any >> 16) == 0;
}

void putBytes(const Screen::Code* row, std::size_t kept, std::uint8_t* out) {
  for (std::size_t c = 0; c < kept; ++c) out[c] = static_cast<std::uint8_t>(row[c] & 0xffu);
}

}  // namespace

void Scrollback::add(std::span<const Screen::Code> row) {
  if (limit_ == 0) return;
  if (blocks_.empty() || blocks_.back().ends.size() == kRowsPerBlock ||
      (!blocks_.back().ends.empty() && kBlockBytes - blocks_.back().ends.back() < kLongestRow)) {
    Block& block = blocks_.emplace_back();
    block.bytes = spare_ ? std::move(spare_) : std::make_unique<std::uint8_t[]>(kBlockBytes);
    block.firstRow = end_;
    block.ends.reserve(kRowsPerBlock);
  }
  Block& block = blocks_.back();
  const std::size_t kept = keptOf(row);
  std::uint8_t* out = block.bytes.get() + (block.ends.empty() ? 0 : block.ends.back());
  const bool whole = kept > 0 && oneColourInBytes(row.data(), kept, row[0]);
  if (whole) {
    out[0] = colourByte(Screen::unpack(row[0]).colour);
    out[1] = static_cast<std::uint8_t>(kept);
    putBytes(row.data(), kept, out + 2);
    out += 2 + kept;
  }
  for (std::size_t c = whole ? kept : 0; c < kept;) {
    const Colour colour = Screen::unpack(row[c]).colour;
    std::uint8_t* const header = out;
    out += 2;
    const std::size_t from = c;
    for (; c < kept; ++c) {
      const Cell cell = Screen::unpack(row[c]);
      if (!(cell.colour == colour)) break;
      const std::uint32_t ch = Screen::charOf(row[c]);
      if (ch < kWide) [[likely]] {
        *out++ = static_cast<std::uint8_t>(ch);
      } else {
        out[0] = kWide;
        out[1] = static_cast<std::uint8_t>(ch);
        out[2] = static_cast<std::uint8_t>(ch >> 8);
        out[3] = static_cast<std::uint8_t>(ch >> 16);
        out += 4;
      }
    }
    header[0] = colourByte(colour);
    header[1] = static_cast<std::uint8_t>(c - from);
  }
  block.ends.push_back(static_cast<std::uint16_t>(out - block.bytes.get()));
  ++end_;
  if (end_ - first_ > limit_) {
    ++first_;
    // A block goes once all its rows have: the next one's first row is among those kept.
    if (blocks_.size() > 1 && blocks_[1].firstRow <= first_) {
      spare_ = std::move(blocks_.front().bytes);
      blocks_.pop_front();
    }
  }
}

const Scrollback::Block& Scrollback::blockOf(std::uint64_t number) const {
  auto after = std::upper_bound(blocks_.begin(), blocks_.end(), number,
                                [](std::uint64_t n, const Block& block) { return n < block.firstRow; });
  return *(after - 1);
}

int Scrollback::row(std::uint64_t number, Row& out) const {
  out.fill(Cell{});
  if (number < first_ || number >= end_) return 0;
  const Block& block = blockOf(number);
  const std::size_t index = static_cast<std::size_t>(number - block.firstRow);
  const std::uint8_t* p = block.bytes.get() + (index == 0 ? 0 : block.ends[index - 1]);
  const std::uint8_t* const stop = block.bytes.get() + block.ends[index];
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
      out[c] = ch < 256 ? Cell{static_cast<Char>(ch), colour} : Cell{'?', colour, static_cast<char16_t>(ch)};
    }
  }
  return static_cast<int>(c);
}

std::size_t Scrollback::heldBytes() const {
  std::size_t total = sizeof *this;
  for (const Block& block : blocks_)
    total += sizeof block + kBlockBytes + block.ends.capacity() * sizeof(std::uint16_t);
  if (spare_) total += kBlockBytes;
  return total;
}

}  // namespace corvane
