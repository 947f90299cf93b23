#include "platform/screen.h"

#include <algorithm>

namespace corvane {

Screen::Screen() { setTextMode(80); }

void Screen::setTextMode(int width) {
  width_ = width == 40 ? 40 : 80;
  clearScreen();
}

void Screen::clearScreen() {
  for (auto& row : cells_) row.fill(Cell{' ', colours_});
  dirty_.fill(true);
  ++version_;
  row_ = column_ = 1;
}

void Screen::moveCursor(std::optional<int> row, std::optional<int> column, std::optional<bool> visible) {
  if (row) row_ = std::clamp(*row, 1, kRows);
  if (column) column_ = std::clamp(*column, 1, width_);
  if (visible) cursorVisible_ = *visible;
  ++version_;
}

void Screen::setColours(int foreground, int background, std::optional<int> border) {
  // 16 and up blink; so does a foreground raised further (the emulation's blink adds 32).
  colours_ = Colour{foreground >= 16 ? 16 + (foreground & 15) : foreground & 15, background & 7};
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

void Screen::put(std::uint8_t ch) {
  rowCells(row_)[column_ - 1] = Cell{ch, colours_};
  markRow(row_);
  if (++column_ > width_) newLine();
}

void Screen::writeText(ByteView bytes) {
  for (char c : bytes) {
    auto ch = static_cast<std::uint8_t>(c);
    switch (ch) {
      case 7:
        if (bell_) bell_();
        break;
      case 12:
        clearScreen();
        break;
      case 10:
      case 13:
        newLine();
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
      default:
        put(ch);
    }
  }
  ++version_;
}

Colour Screen::colourAt(int row, int column) const {
  return rowCells(std::clamp(row, 1, kRows))[std::clamp(column, 1, kMaxColumns) - 1].colour;
}

std::uint8_t Screen::cellChar(int row, int column) const {
  return rowCells(std::clamp(row, 1, kRows))[std::clamp(column, 1, kMaxColumns) - 1].ch;
}

void Screen::scrollRows(int firstRow, int lastRow, ScrollDirection direction, Colour colour) {
  firstRow = std::clamp(firstRow, 1, kRows);
  lastRow = std::clamp(lastRow, 1, kRows);
  if (firstRow > lastRow) return;
  std::array<Cell, kMaxColumns> blank;
  blank.fill(Cell{' ', colour});
  if (direction == ScrollDirection::Up) {
    std::rotate(rowOrder_.begin() + firstRow - 1, rowOrder_.begin() + firstRow, rowOrder_.begin() + lastRow);
    rowCells(lastRow) = blank;
  } else {
    std::rotate(rowOrder_.begin() + firstRow - 1, rowOrder_.begin() + lastRow - 1, rowOrder_.begin() + lastRow);
    rowCells(firstRow) = blank;
  }
  for (int r = firstRow; r <= lastRow; ++r) markRow(r);
}

void Screen::clearRegion(int top, int left, int bottom, int right, Colour colour) {
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, 1, kRows);
  left = std::clamp(left, 1, kMaxColumns);
  right = std::clamp(right, 1, kMaxColumns);
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) rowCells(r)[c - 1] = Cell{' ', colour};
    markRow(r);
  }
}

void Screen::setCursorShape(int firstLine, int lastLine) {
  shapeFirst_ = std::clamp(firstLine, 0, 7);
  shapeLast_ = std::clamp(lastLine, 0, 7);
  ++version_;
}

}  // namespace corvane
