// The screen operations of the terminal emulation: the only way its commands change
// the screen. Some of them the rest of the program uses too.
#pragma once
#include <cstdint>

#include "emulation/emulation_host.h"
#include "platform/screen.h"

namespace corvane {

// The terminal area is rows 1 to 24; row 25 belongs to the status line.
inline constexpr int kLastTextRow = 24;
// A cursor move of more cells than this moves this many.
inline constexpr int kMaxMoveCount = 255;

// Down one row in the same column; on row 24 rows 1-24 scroll up instead.
void lineFeed(Screen& screen);
// Up one row; on row 1 rows 1-24 scroll down instead.
void reverseLineFeed(Screen& screen);
// These two erase in the colour found at the cursor...
void eraseToEndOfLine(Screen& screen);
void eraseToEndOfScreen(Screen& screen);
// ...and these in the colours in effect. The cursor stays.
void eraseToCursorInLine(Screen& screen);
void eraseFromScreenStart(Screen& screen);
void eraseTextArea(Screen& screen);
// Column 1, then eraseToEndOfLine.
void eraseLine(Screen& screen);
// A form feed received: rows 1-24 erased in the colours in effect, the cursor home;
// row 25 stays as it is drawn.
void formFeed(Screen& screen);

// Up and down stop at row 1 and row 24.
void cursorUp(Screen& screen, int rows);
void cursorDown(Screen& screen, int rows);
// Steps as the console's codes 28 (right) and 29 (left) take them: right wraps to the
// next row and scrolls at the bottom, left wraps to the row above but not above row 1.
void cursorRight(Screen& screen, int cells);
void cursorLeft(Screen& screen, int cells);
void cursorHome(Screen& screen);
void cursorToColumn1(Screen& screen);
// Moves only inside rows 1-24 and columns 1 to the width; false when it did not move.
bool cursorTo(Screen& screen, int row, int column);

// Text from the line that is no sequence, as the console writes it (no graphics map).
void showText(Screen& screen, ByteView text);
void setTextColours(Screen& screen, int foreground, int background);
void setCursorScanLines(Screen& screen, int first, int last);

// The special-graphics character set: bytes 95-127 map to PC glyphs.
std::uint8_t graphicsGlyph(std::uint8_t received);

// Backspace received: the cell left of the cursor blanked, the cursor on it, as the
// console's code 29 steps (the line editor's eraseLeft does the same).
void eraseLeft(Screen& screen);

// The 40/80-column switch: width, the colour settings, screen cleared, wideScreen; 80
// also redraws row 25.
void switchColumns(Terminal& terminal, int width);

}  // namespace corvane
