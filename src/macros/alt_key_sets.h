// Alt-I and Alt-U: the ten Alt-digit strings loaded from and saved into a text file
// the user names, one quoted string a line, so that a set can be kept per remote system.
#pragma once
#include "session/session.h"

namespace corvane {

// The file's bytes for the ten strings: each quoted on its own line, carriage returns
// written as the C/R substitute, then 0x1A.
Bytes altKeySetBytes(const Session& session);

void loadAltKeys(Session& session);
void saveAltKeys(Session& session);

}  // namespace corvane
