// The commands on a file named at the file prompt: receive (Alt-R, PgDn), transmit
// (Alt-T, PgUp), view (Alt-V) and delete (Alt-Y).
#pragma once
#include "session/session.h"

namespace corvane {

// While a capture is on, the receive command ends it; while a transmission is on, the
// transmit command stops it.
void receiveCommand(Session& session);
void transmitCommand(Session& session);
void viewCommand(Session& session);
void deleteCommand(Session& session);

}  // namespace corvane
