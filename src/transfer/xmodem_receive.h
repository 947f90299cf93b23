// Receiving a file with the XMODEM checksum protocol into the open capture file.
#pragma once
#include "session/session.h"

namespace corvane {

// Runs a reception to its end: the capture file (open for 128-byte records in
// session.captureSlot, recreated empty) gets one record per verified block. Returns
// when the reception is over, whichever way it ended; the caller then ends the
// capture. A failure whose handler sends the program elsewhere than into the
// reception leaves as Resume.
void receiveXmodem(Session& session);

}  // namespace corvane
