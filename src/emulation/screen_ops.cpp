#include "emulation/screen_ops.h"

#include <array>

#include "core/status_line.h"

namespace corvane {

namespace {

Colour colourAtCursor(const Screen& screen) { return screen.colourAt(screen.cursorRow(), screen.cursorColumn()); }

// Received 95..127 and the glyph shown for each.
constexpr std::array<std::uint8_t, 33> kGraphics = {
    32,  4,   177, 26,  21,  27,  25,  248, 241, 23,  18,  217, 191, 218, 192, 197, 223,
    205, 196, 22,  220, 195, 180, 193, 194, 179, 243, 242, 227, 247, 156, 250, 32,
};

void switchColumns(Session& session, int width) {
  Screen& screen = session.screen();
  screen.setColours(session.state.foreground, session.state.background);
  screen.setTextMode(width);
  session.state.wideScreen = width == 80;
}

}  // namespace

void lineFeed(Session& session) {
  Screen& screen = session.screen();
  if (screen.cursorRow() >= kLastTextRow) {
    screen.scrollRows(1, kLastTextRow, ScrollDirection::Up, colourAtCursor(screen));
  } else {
    screen.moveCursor(screen.cursorRow() + 1, {});
  }
}

void reverseLineFeed(Session& session) {
  Screen& screen = session.screen();
  if (screen.cursorRow() <= 1) {
    screen.scrollRows(1, kLastTextRow, ScrollDirection::Down, colourAtCursor(screen));
  } else {
    screen.moveCursor(screen.cursorRow() - 1, {});
  }
}

void eraseToEndOfLine(Session& session) {
  Screen& screen = session.screen();
  const int row = screen.cursorRow();
  screen.clearRegion(row, screen.cursorColumn(), row, screen.width(), colourAtCursor(screen));
}

void eraseToEndOfScreen(Session& session) {
  Screen& screen = session.screen();
  const Colour colour = colourAtCursor(screen);
  const int row = screen.cursorRow();
  screen.clearRegion(row, screen.cursorColumn(), row, screen.width(), colour);
  if (row < kLastTextRow) screen.clearRegion(row + 1, 1, kLastTextRow, screen.width(), colour);
}

std::uint8_t graphicsGlyph(std::uint8_t received) {
  if (received < 95 || received > 127) return received;
  return kGraphics[received - 95];
}

void switchTo80Columns(Session& session) {
  switchColumns(session, 80);
  drawStatusLine(session);
}

void switchTo40Columns(Session& session) { switchColumns(session, 40); }

}  // namespace corvane
