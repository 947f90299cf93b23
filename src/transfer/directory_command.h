// Alt-G: the current directory shown, and changed for the file names that follow.
#pragma once
#include "session/session.h"

namespace corvane {

void changeDirectory(Session& session);

}  // namespace corvane
