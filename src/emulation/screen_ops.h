// Screen operations of the terminal emulation that the rest of the program uses too.
#pragma once
#include <cstdint>

#include "core/session.h"

namespace corvane {

// The terminal area is rows 1 to 24; row 25 belongs to the status line.
inline constexpr int kLastTextRow = 24;

// Down one row in the same column; on row 24 rows 1-24 scroll up instead.
void lineFeed(Session& session);
// Up one row; on row 1 rows 1-24 scroll down instead.
void reverseLineFeed(Session& session);
void eraseToEndOfLine(Session& session);
void eraseToEndOfScreen(Session& session);
// The special-graphics character set: bytes 95-127 map to PC glyphs.
std::uint8_t graphicsGlyph(std::uint8_t received);
// The 40/80-column switches: width, colours, screen cleared, wideScreen; 80 also
// redraws row 25.
void switchTo80Columns(Session& session);
void switchTo40Columns(Session& session);

}  // namespace corvane
