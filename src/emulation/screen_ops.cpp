/*
 * Turns the operations the emulations need into calls on the screen, with rows and columns counted
 * from 1 and the text area ending at kLastTextRow. Scrolling and erasing from the cursor onward
 * use the colour found at the cursor, while erasing back to a start and clearing the whole text
 * area use the screen's current colours. Moves right and left are written as cursor codes; the
 * vertical ones set the row.
 */
#include "emulation/screen_ops.h"

#include <algorithm>
#include <array>

namespace corvane {

namespace {

Colour colourAtCursor(const Screen& screen) { return screen.colourAt(screen.cursorRow(), screen.cursorColumn()); }

// Received 95..127 and the glyph shown for each.
constexpr std::array<std::uint8_t, 33> kGraphics = {
    32,  4,   177, 26,  21,  27,  25,  248, 241, 23,  18,  217, 191, 218, 192, 197, 223,
    205, 196, 22,  220, 195, 180, 193, 194, 179, 243, 242, 227, 247, 156, 250, 32,
};

// The console's cursor codes, enough of them for the longest move.
template <char code>
constexpr std::array<char, kMaxMoveCount> kSteps = [] {
  std::array<char, kMaxMoveCount> steps{};
  steps.fill(code);
  return steps;
}();

// Several steps are taken with the cursor hidden, so it is only seen at its final place.
void cursorSteps(Screen& screen, const std::array<char, kMaxMoveCount>& steps, int count) {
  // At least one step is taken and never more than the array holds: 0 becomes 1, and kMaxMoveCount
  // + 5 becomes kMaxMoveCount.
  const auto n = static_cast<std::size_t>(std::clamp(count, 1, kMaxMoveCount));
  if (n == 1) {
    screen.writeText(ByteView(steps.data(), 1));
    return;
  }
  // Remembered so that a cursor that was already hidden stays hidden afterwards.
  const bool visible = screen.cursorVisible();
  screen.moveCursor({}, {}, false);
  screen.writeText(ByteView(steps.data(), n));
  screen.moveCursor({}, {}, visible);
}

}  // namespace

void lineFeed(Screen& screen) {
  // On the last text row or below it the text scrolls and the cursor stays; above it only the
  // cursor moves, keeping its column.
  if (screen.cursorRow() >= kLastTextRow) {
    screen.scrollRows(1, kLastTextRow, ScrollDirection::Up, colourAtCursor(screen));
  } else {
    screen.moveCursor(screen.cursorRow() + 1, {});
  }
}

void reverseLineFeed(Screen& screen) {
  if (screen.cursorRow() <= 1) {
    screen.scrollRows(1, kLastTextRow, ScrollDirection::Down, colourAtCursor(screen));
  } else {
    screen.moveCursor(screen.cursorRow() - 1, {});
  }
}

void eraseToEndOfLine(Screen& screen) {
  const int row = screen.cursorRow();
  screen.clearRegion(row, screen.cursorColumn(), row, screen.width(), colourAtCursor(screen));
}

void eraseToEndOfScreen(Screen& screen) {
  const Colour colour = colourAtCursor(screen);
  const int row = screen.cursorRow();
  screen.clearRegion(row, screen.cursorColumn(), row, screen.width(), colour);
  // From the last text row or below there are no further rows to clear, and the region would end
  // before it starts.
  if (row < kLastTextRow) screen.clearRegion(row + 1, 1, kLastTextRow, screen.width(), colour);
}

void eraseToCursorInLine(Screen& screen) {
  screen.clearRegion(screen.cursorRow(), 1, screen.cursorRow(), screen.cursorColumn(), screen.colours());
}

void eraseFromScreenStart(Screen& screen) {
  if (screen.cursorRow() > 1) {
    screen.clearRegion(1, 1, screen.cursorRow() - 1, screen.width(), screen.colours());
  }
  eraseToCursorInLine(screen);
}

void eraseTextArea(Screen& screen) { screen.clearRegion(1, 1, kLastTextRow, screen.width(), screen.colours()); }

void formFeed(Screen& screen) {
  eraseTextArea(screen);
  cursorHome(screen);
}

// The cursor goes first, so that the erase covers the whole line and takes its colour from column
// 1.
void eraseLine(Screen& screen) {
  cursorToColumn1(screen);
  eraseToEndOfLine(screen);
}

void cursorUp(Screen& screen, int rows) { screen.moveCursor(std::max(1, screen.cursorRow() - rows), {}); }

void cursorDown(Screen& screen, int rows) {
  if (screen.cursorRow() >= kLastTextRow) return;  // row 25 (split screen) stays
  screen.moveCursor(std::min(kLastTextRow, screen.cursorRow() + rows), {});
}

void cursorRight(Screen& screen, int cells) { cursorSteps(screen, kSteps<'\x1c'>, cells); }
void cursorLeft(Screen& screen, int cells) { cursorSteps(screen, kSteps<'\x1d'>, cells); }
void cursorHome(Screen& screen) { screen.moveCursor(1, 1); }
void cursorToColumn1(Screen& screen) { screen.moveCursor({}, 1); }

bool cursorTo(Screen& screen, int row, int column) {
  // A position out of range is refused, not clamped: the cursor stays and the caller gets false.
  // The column limit follows the current width.
  if (row < 1 || row > kLastTextRow || column < 1 || column > screen.width()) return false;
  screen.moveCursor(row, column);
  return true;
}

void showText(Screen& screen, ByteView text) { screen.writeText(text); }

void setTextColours(Screen& screen, int foreground, int background) { screen.setColours(foreground, background); }

void setCursorScanLines(Screen& screen, int first, int last) { screen.setCursorShape(first, last); }

std::uint8_t graphicsGlyph(std::uint8_t received) {
  if (received < 95 || received > 127) return received;
  // 95 gives index 0 and 127 gives 32, the last of the 33 entries.
  return kGraphics[received - 95];
}

// Left, a space, left: from column 5 the space lands in column 4 and the cursor ends there.
void eraseLeft(Screen& screen) { screen.writeText("\x1d \x1d"); }

void switchColumns(Terminal& terminal, int width) {
  const ColourSettings colours = terminal.host.colourSettings();
  // The settings' colours replace whatever was selected, and are in force by the time the mode is
  // set.
  terminal.screen.setColours(colours.foreground, colours.background);
  terminal.screen.setTextMode(width);
  terminal.modes.wideScreen = width == 80;
  if (width == 80) terminal.host.drawStatusRow();
}

}  // namespace corvane
