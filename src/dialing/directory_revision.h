// Revision of the dialing directory on its own screen: an entry of the page shown, the
// modem command, the two long-distance prefixes, or a range cleared to fresh entries.
// Every change is written to corvane.dir at once.
#pragma once
#include "session/session.h"

namespace corvane {

// Runs with the directory file open and its screen shown; the caller draws the
// directory again afterwards.
void revisionPrompt(Session& session);

}  // namespace corvane
