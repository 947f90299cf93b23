// The dialing directory (Alt-D): its screen of four pages, the dialing prompt, and the
// ways out of it (dial an entry, dial by hand, revise, leave).
#pragma once
#include "session/session.h"

namespace corvane {

// Alt-D: runs the directory until the user dials or leaves; returns to the terminal.
void openDialingDirectory(Session& session);

// Draws the directory for the page shown, reloading the modem command and the two
// prefixes from the file.
void showDirectoryScreen(Session& session);

}  // namespace corvane
