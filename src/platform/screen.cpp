#include "platform/screen.h"

#include <cstring>

#include "platform/control_codes.h"

namespace corvane {

namespace {

// The codes writeText acts on rather than shows: 7, 10, 12, 13, 28, 29.
constexpr std::uint32_t kActingCodes = 1u << 7 | 1u << 10 | 1u << 12 | 1u << 13 | 1u << 28 | 1u << 29;

// 16 and up blink; so does a foreground raised further (the emulation's blink adds 32).
constexpr int keptForeground(int foreground) { return foreground >= 16 ? 16 + (foreground & 15) : foreground & 15; }

}  // namespace

Screen::Code Screen::attributeOf(Colour colour) {
  return static_cast<Code>((keptForeground(colour.foreground) | (colour.background & 7) << 5) << 8);
}

Screen::Screen() { setTextMode(80); }

void Screen::setTextMode(int width) {
  width_ = width == 40 ? 40 : 80;
  clearScreen();
}

void Screen::clearScreen() {
  if (scrolledOff_) [[unlikely]] tellTextArea();
  const Code blank = static_cast<Code>(attribute_ | ' ');
  for (auto& row : cells_) row.fill(blank);
  ++version_;
  row_ = column_ = 1;
}

void Screen::setColours(int foreground, int background, std::optional<int> border) {
  colours_ = Colour{keptForeground(foreground), background & 7};
  attribute_ = attributeOf(colours_);
  if (border) border_ = *border;
}

// Past the last row of the text area rows 1-24 scroll; row 25 never moves, and a new
// line from row 25 lands on row 24 as it would on the PC.
void Screen::newLine() {
  column_ = 1;
  if (row_ >= kRows - 1) {
    scrollRows(1, kRows - 1, ScrollDirection::Up, colours_);
    row_ = kRows - 1;
  } else {
    ++row_;
  }
}

std::size_t Screen::writeTextUntil(ByteView bytes, std::uint32_t stops) {
  const auto* const begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto* const end = begin + bytes.size();
  const std::uint32_t special = kActingCodes | stops;
  const auto* p = begin;
  while (p < end) {
    const std::uint8_t ch = *p;
    if (isControlIn(special, ch)) {
      if (isControlIn(stops, ch)) break;
      ++p;
      switch (ch) {
        case 7:
          bellAsked_ = true;
          break;
        case 12:
          clearScreen();
          break;
        case 28:
          if (column_ >= width_) {
            newLine();
          } else {
            ++column_;
          }
          break;
        case 29:
          if (column_ > 1) {
            --column_;
          } else if (row_ > 1) {
            --row_;
            column_ = width_;
          }
          break;
        default:  // 10 and 13
          newLine();
      }
      continue;
    }
    // A run of shown bytes, up to the end of the row: one row to mark, one wrap.
    const Code attribute = attribute_;  // a local: the stores below cannot change it
    Code* const first = rowCells(row_).data() + column_ - 1;
    Code* out = first;
    const auto room = static_cast<std::ptrdiff_t>(std::max(1, width_ - column_ + 1));
    const auto* const stop = p + std::min(room, end - p);
    do {
      *out++ = static_cast<Code>(attribute | *p++);
    } while (p < stop && !isControlIn(special, *p));
    column_ += static_cast<int>(out - first);
    if (column_ > width_) newLine();
  }
  ++version_;
  return static_cast<std::size_t>(p - begin);
}

void Screen::scrollRows(int firstRow, int lastRow, ScrollDirection direction, Colour colour) {
  firstRow = std::clamp(firstRow, 1, kRows);
  lastRow = std::clamp(lastRow, 1, kRows);
  if (firstRow > lastRow) return;
  std::uint8_t* const first = rowOrder_.data() + firstRow - 1;
  const std::size_t span = static_cast<std::size_t>(lastRow - firstRow);
  int blankRow;
  if (direction == ScrollDirection::Up) {
    const std::uint8_t top = first[0];
    std::memmove(first, first + 1, span);
    first[span] = top;
    blankRow = lastRow;
    // Row 1's cells are still as they were, at the bottom, until the blanking below.
    if (firstRow == 1 && scrolledOff_) [[unlikely]] tellScrolledOff(top);
  } else {
    const std::uint8_t bottom = first[span];
    std::memmove(first + 1, first, span);
    first[0] = bottom;
    blankRow = firstRow;
  }
  rowCells(blankRow).fill(static_cast<Code>(attributeOf(colour) | ' '));
  ++version_;
}

void Screen::tellScrolledOff(std::uint8_t stored) const {
  scrolledOff_(std::span<const Code>(cells_[stored].data(), static_cast<std::size_t>(width_)));
}

void Screen::tellTextArea() const {
  // A row of spaces on black shows nothing: such rows at the bottom are left out.
  const auto blank = [](Code code) { return (code & 0xff) == ' ' && (code >> 13) == 0; };
  int last = kRows - 1;
  while (last >= 1 && std::all_of(rowCells(last).begin(), rowCells(last).begin() + width_, blank)) --last;
  for (int r = 1; r <= last; ++r) tellScrolledOff(rowOrder_[r - 1]);
}

void Screen::putCells(int row, std::span<const Cell> cells) {
  Row& out = rowCells(std::clamp(row, 1, kRows));
  const std::size_t n = std::min(cells.size(), out.size());
  for (std::size_t c = 0; c < n; ++c) out[c] = codeOf(cells[c]);
  ++version_;
}

void Screen::clearRegion(int top, int left, int bottom, int right, Colour colour) {
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, 1, kRows);
  left = std::clamp(left, 1, kMaxColumns);
  right = std::clamp(right, 1, kMaxColumns);
  if (scrolledOff_ && top == 1 && bottom >= kRows - 1 && left == 1 && right >= width_) [[unlikely]] tellTextArea();
  const Code blank = static_cast<Code>(attributeOf(colour) | ' ');
  for (int r = top; r <= bottom; ++r) {
    if (left <= right) std::fill(rowCells(r).begin() + left - 1, rowCells(r).begin() + right, blank);
  }
  ++version_;
}

void Screen::setCursorShape(int firstLine, int lastLine) {
  shapeFirst_ = std::clamp(firstLine, 0, 7);
  shapeLast_ = std::clamp(lastLine, 0, 7);
  ++version_;
}

}  // namespace corvane
