// Alt-F: the settings table on one screen, walked through entry by entry, confirmed,
// optionally saved to corvane.def, applied, and the line reopened with it.
#pragma once
#include "session/session.h"

namespace corvane {

void defaultsEditor(Session& session);

// Where an entry stands on the editor's screen: 1-15 on the left, 16-30 on the right,
// the value 16 columns right of the label.
struct EntryPlace {
  int row, column;
};
EntryPlace entryPlace(int entry);

// A value as the listing shows it, at the cursor: "''" when empty, "0" for a leading
// NUL, one highlighted letter for a leading control byte, otherwise as readLine echoes
// it (control bytes inside it as the C/R substitute or highlighted letters). Then
// blanks over what a longer value left.
void showDefaultsValue(Session& session, int entry, ByteView value);

}  // namespace corvane
