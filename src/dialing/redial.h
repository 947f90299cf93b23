// Alt-Q and Alt-Z: redialing the last number until the modem reports the connection,
// and the minutes the current call has lasted.
#pragma once
#include "session/session.h"

namespace corvane {

// Redials redialNumber (never empty here) until the connect prompt arrives, then sounds
// the alarm until a key; a key while waiting or pausing stops it. Only the key that
// stops it or ends the alarm is taken.
void redial(Session& session);

// The elapsed minutes of a call begun at `start` (hh:mm:ss; anything else: no call)
// seen at `now`; a call past midnight counts on.
int elapsedMinutes(ByteView start, ByteView now);
// The box at the top right with the elapsed minutes; the cursor goes back.
void showElapsedTime(Session& session);

}  // namespace corvane
