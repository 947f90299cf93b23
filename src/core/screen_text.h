// Printing on the terminal area the way the program's messages do it.
#pragma once
#include "core/session.h"

namespace corvane {

// The text at the cursor, no line end.
void print(Session& session, ByteView text);
// The text, then a new line (code 13: column 1 of the next row).
void printLine(Session& session, ByteView text = {});
// A number inside a message: leading space (or minus), digits, trailing space: " 5 ".
Bytes numberText(long value);
// A number joined into a text: leading space (or minus), digits: " 5".
Bytes joinedNumber(long value);
// Prints the edition's ready marker on a line of its own and puts the cursor back.
void printProceed(Session& session);

}  // namespace corvane
