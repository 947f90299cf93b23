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

// ZMODEM's auto-start, from the terminal loop: a remote sz has begun, and the files are
// received into the logged drive's directory at once; a remote rz waits, and the
// transmit prompt sends the file named by ZMODEM (Enter alone declines: rz is told to
// stop).
void zmodemAutoReceive(Session& session);
void zmodemAutoTransmit(Session& session);

}  // namespace corvane
