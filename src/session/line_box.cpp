/*
 * Draws frames a row at a time. glyphsFor() picks the glyphs for a pair of line styles, rule()
 * builds a row of the box's width from them, and putAt() clips that row to the screen and prints
 * it. Clipping is done in putAt() alone, so the drawing functions work with the box's full size.
 */
#include "session/line_box.h"

#include <algorithm>
#include <cstdint>

#include "session/screen_text.h"

namespace corvane {

namespace {

// The glyphs of one combination of styles (IBM PC character set).
struct Glyphs {
  std::uint8_t horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight, teeLeft, teeRight;
};

Glyphs glyphsFor(LineStyle across, LineStyle down) {
  const bool doubleAcross = across == LineStyle::Double;
  if (down == LineStyle::Single) {
    return doubleAcross ? Glyphs{205, 179, 213, 184, 212, 190, 198, 181}   // ═ │ ╒ ╕ ╘ ╛ ╞ ╡
                        : Glyphs{196, 179, 218, 191, 192, 217, 195, 180};  // ─ │ ┌ ┐ └ ┘ ├ ┤
  }
  return doubleAcross ? Glyphs{205, 186, 201, 187, 200, 188, 204, 185}   // ═ ║ ╔ ╗ ╚ ╝ ╠ ╣
                      : Glyphs{196, 186, 214, 183, 211, 189, 199, 182};  // ─ ║ ╓ ╖ ╙ ╜ ╟ ╢
}

Bytes rule(std::uint8_t left, std::uint8_t fill, std::uint8_t right, int width) {
  Bytes line(1, static_cast<char>(left));
  // Held at 0 because a negative count would become a huge size_t; a width below 2 still yields
  // both end glyphs.
  line.append(static_cast<std::size_t>(std::max(width - 2, 0)), static_cast<char>(fill));
  line += static_cast<char>(right);
  return line;
}

// The text at row, column, cut where it would leave the screen or scroll it.
void putAt(Session& session, int row, int column, ByteView text) {
  Screen& screen = session.screen();
  // A start above or left of the screen drops the whole text instead of cutting its beginning.
  if (row < 1 || row > Screen::kRows || column < 1) return;
  const int lastColumn = row >= Screen::kRows - 1 ? screen.width() - 1 : screen.width();
  // On an 80-column screen, text at column 70 has 11 cells, but 10 on the last two rows.
  const int room = lastColumn - column + 1;
  if (room <= 0) return;
  screen.moveCursor(row, column);
  print(session, text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(room))));
}

}  // namespace

void drawBox(Session& session, const Box& box, ByteView title) {
  const Glyphs g = glyphsFor(box.across, box.down);
  const int inner = std::max(box.width - 2, 0);
  putAt(session, box.row, box.column, rule(g.topLeft, g.horizontal, g.topRight, box.width));
  for (int r = box.row + 1; r < box.row + box.height - 1; ++r) {
    Bytes line = rule(g.vertical, ' ', g.vertical, box.width);
    if (r == box.row + 1 && !title.empty()) {
      const ByteView cut = title.substr(0, static_cast<std::size_t>(inner));
      // With width 20, inner is 18 and a 5-byte title goes in at 1 + 13 / 2 = 7, the odd blank
      // falling on its right. Equal lengths are exchanged, so the side line stays in place.
      line.replace(1 + (static_cast<std::size_t>(inner) - cut.size()) / 2, cut.size(), cut);
    }
    putAt(session, r, box.column, line);
  }
  putAt(session, box.row + box.height - 1, box.column, rule(g.bottomLeft, g.horizontal, g.bottomRight, box.width));
}

void drawBoxDivider(Session& session, const Box& box, int row, LineStyle across) {
  const Glyphs tees = glyphsFor(across, box.down);
  putAt(session, row, box.column, rule(tees.teeLeft, tees.horizontal, tees.teeRight, box.width));
}

}  // namespace corvane
