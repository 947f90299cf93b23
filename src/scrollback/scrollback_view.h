// Alt-B (or Shift-PgUp): the view of the scrollback, the rows that left the text area.
// Rows 1-24 show 24 of them, row 25 where they stand and the keys: PgUp, PgDn, Up,
// Down, Home and End move; Left and Right show a narrow terminal the rows' left or right
// end; "/" asks
// for a text and finds it backwards (either case), "n" finds it again further back;
// "S" saves the whole scrollback as a text file through the file prompt; Esc or Alt-B
// goes back to the terminal. Meanwhile what arrives goes its way as in the terminal
// (screen, capture, printer, XOFF), unseen until the view ends.
#pragma once
#include "session/session.h"

namespace corvane {

void scrollbackView(Session& session);

}  // namespace corvane
