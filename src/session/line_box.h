// Boxes drawn with the PC's line glyphs, as the directory and summary screens frame
// their contents.
#pragma once
#include "session/session.h"

namespace corvane {

enum class LineStyle { Single, Double };

// A frame at row, column, `height` rows by `width` columns including its lines (at
// least 2 by 2). Horizontal and vertical lines have a style each: the key directory's
// box is double across and single down (corners 213 184 212 190).
struct Box {
  int row = 1;
  int column = 1;
  int height = 2;
  int width = 2;
  LineStyle across = LineStyle::Single;
  LineStyle down = LineStyle::Single;
};

// The frame with its inside blanked, in the present colours; a title is centred on
// the first row inside (cut to fit). Nothing is drawn past the screen's edge, nor in
// the last column of rows 24 and 25, which would scroll the screen.
void drawBox(Session& session, const Box& box, ByteView title = {});
// A line across the box at `row`, joined to its sides by tee pieces (198 and 181 for
// a double line in a box that is single down).
void drawBoxDivider(Session& session, const Box& box, int row, LineStyle across);

}  // namespace corvane
