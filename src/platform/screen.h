// The PC text screen as a model: 25 rows of 80 (or 40) cells, each a CP437 code (or a
// character CP437 lacks) and a colour.
// The whole program reads and writes it; a renderer draws it into the real terminal.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>

#include "platform/bytes.h"

namespace corvane {

struct Colour {
  int foreground = 7;  // 0-15; 16 and up blink (foreground - 16)
  int background = 0;  // 0-7
  bool operator==(const Colour&) const = default;
};

struct Cell {
  std::uint8_t ch = ' ';
  Colour colour;
  // A character of the Basic Multilingual Plane that CP437 lacks, shown in place of
  // `ch` (which then holds a stand-in for those that read CP437 only); 0: none.
  char16_t wide = 0;
  bool operator==(const Cell&) const = default;
};

enum class ScrollDirection { Up, Down };

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kMaxColumns = 80;
  // A cell kept as the PC keeps it in its two low bytes: the character code in the
  // lowest, the attribute (foreground 0-31, 16 and up blinking, | background 0-7 << 5)
  // in the next; the upper half holds a character CP437 lacks (Cell::wide), 0 for none.
  // Screens are then 8 KB; writing, scrolling and comparing move little. unpack() makes
  // a Cell of one.
  using Code = std::uint32_t;
  using Row = std::array<Code, kMaxColumns>;

  Screen();

  // Code 7 asks for the bell; the platform rings it when it next draws the screen,
  // once however many codes came since the frame before. True once after each ask.
  bool takeBell() { return std::exchange(bellAsked_, false); }
  // Told each row that scrolls off the top of the screen (rows scrolled up from row 1),
  // its cells' codes as they were (as many as the width), before it is blanked: what a
  // scrollback keeps. A clear of
  // the whole text area (rows 1-24) tells its rows too, from row 1 down to the last
  // one holding more than blanks. Rows that scroll off the bottom are not told.
  using ScrolledOff = std::function<void(std::span<const Code> row)>;
  void setScrolledOff(ScrolledOff listener) { scrolledOff_ = std::move(listener); }

  void setTextMode(int width);  // 80 or 40; screen cleared
  int width() const { return width_; }
  void clearScreen();
  void moveCursor(std::optional<int> row, std::optional<int> column, std::optional<bool> visible = {}) {
    if (row) row_ = std::clamp(*row, 1, kRows);
    if (column) column_ = std::clamp(*column, 1, width_);
    if (visible) cursorVisible_ = *visible;
    ++version_;
  }
  void setColours(int foreground, int background, std::optional<int> border = {});
  Colour colours() const { return colours_; }
  int border() const { return border_; }
  // Shows the bytes as the console does: 7, 10, 12, 13, 28 and 29 act, all others are
  // shown.
  void writeText(ByteView bytes) { writeTextUntil(bytes, 0); }
  // The same up to the first byte below 32 whose bit is set in `stops`, which is not
  // written: how many bytes were taken.
  std::size_t writeTextUntil(ByteView bytes, std::uint32_t stops);
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  bool cursorVisible() const { return cursorVisible_; }
  Colour colourAt(int row, int column) const { return unpack(code(row, column)).colour; }
  std::uint8_t cellChar(int row, int column) const { return unpack(code(row, column)).ch; }
  // One cell set as it is, the cursor left where it is.
  void putCell(int row, int column, Cell cell) {
    rowCells(std::clamp(row, 1, kRows))[std::clamp(column, 1, kMaxColumns) - 1] = codeOf(cell);
    ++version_;
  }
  void scrollRows(int firstRow, int lastRow, ScrollDirection direction, Colour colour);
  void clearRegion(int top, int left, int bottom, int right, Colour colour);
  void setCursorShape(int firstLine, int lastLine);
  // Sets the row's cells from column 1 as they are (no code acts, the cursor stays):
  // for a picture of a command's own, such as the scrollback view.
  void putCells(int row, std::span<const Cell> cells);
  int cursorShapeFirst() const { return shapeFirst_; }
  int cursorShapeLast() const { return shapeLast_; }

  // For renderers and tests.
  Cell cell(int row, int column) const { return unpack(rowCells(row)[column - 1]); }
  static Code codeOf(Cell cell) {
    return attributeOf(cell.colour) | cell.ch | static_cast<Code>(cell.wide) << 16;
  }
  static Cell unpack(Code code) {
    return Cell{static_cast<std::uint8_t>(code & 0xff), Colour{static_cast<int>(code >> 8 & 31), static_cast<int>(code >> 13 & 7)},
                static_cast<char16_t>(code >> 16)};
  }
  // The character of a code, and whether two codes have one colour: for passes over
  // many cells (a scrollback's) that need no whole Cell.
  // The character: the CP437 code, or the one CP437 lacks (256 and up).
  static constexpr std::uint32_t charOf(Code code) { return code >> 16 ? code >> 16 : code & 0xffu; }
  static constexpr bool sameColour(Code a, Code b) { return ((a ^ b) & 0xff00u) == 0; }
  const Row& rowCodes(int row) const { return rowCells(row); }
  // Increases on every change of cells, cursor or mode; a renderer draws when it moved.
  std::uint64_t version() const { return version_; }

 private:
  static Code attributeOf(Colour colour);
  Code code(int row, int column) const {
    return rowCells(std::clamp(row, 1, kRows))[std::clamp(column, 1, kMaxColumns) - 1];
  }
  void newLine();
  // The row kept at cells_[stored] told to the scrolled-off listener.
  void tellScrolledOff(std::uint8_t stored) const;
  // Before a clear of the whole text area: its rows told to the listener.
  void tellTextArea() const;

  Row& rowCells(int row) { return cells_[rowOrder_[row - 1]]; }
  const Row& rowCells(int row) const { return cells_[rowOrder_[row - 1]]; }

  // Rows are kept in any order and found through rowOrder_, so a scroll moves 25
  // indices instead of every cell.
  std::array<Row, kRows> cells_{};
  std::array<std::uint8_t, kRows> rowOrder_{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                            13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  int width_ = 80;
  int row_ = 1, column_ = 1;
  bool cursorVisible_ = true;
  int shapeFirst_ = 6, shapeLast_ = 7;
  Colour colours_{};
  Code attribute_ = attributeOf(Colour{});  // colours_ in a cell's upper byte
  int border_ = 0;
  std::uint64_t version_ = 0;
  bool bellAsked_ = false;
  ScrolledOff scrolledOff_;
};

}  // namespace corvane
