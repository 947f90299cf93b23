// Printing on the terminal area the way the program's messages do it.
#pragma once
#include "session/session.h"

namespace corvane {

// The text at the cursor, no line end.
void print(Session& session, ByteView text);
// The text, then a new line (code 13: column 1 of the next row).
void printLine(Session& session, ByteView text = {});
// A number inside a message: leading space (or minus), digits, trailing space: " 5 ".
Bytes numberText(long value);
// A number joined into a text: leading space (or minus), digits: " 5".
Bytes joinedNumber(long value);
// Prints the edition's ready marker on a line of its own; the terminal text goes on
// below it, and savedRow/savedColumn take that position.
void printProceed(Session& session);
// The cursor kept in savedRow/savedColumn, and put back from there.
void saveCursor(Session& session);
void restoreCursor(Session& session);

// The program's colour pairs: normal (foreground on background), reverse video
// (background on foreground) and highlight (high intensity on background).
void normalColours(Session& session);
void reverseColours(Session& session);
void highlightColours(Session& session);

}  // namespace corvane
