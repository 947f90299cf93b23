// Sending a file without a protocol (text, paced or binary), one record per pass of the
// terminal loop, and the start and the two ends it shares with protocol sending.
#pragma once
#include "session/session.h"
#include "transfer/file_prompt.h"

namespace corvane {

// From the transmit command, the file just opened by the prompt.
void startTransmission(Session& session, OpenedFile opened);
// Step 1 of the terminal loop: while a transmission is on, one record of it (or the
// cancel of a protocol transmission the error handler left behind). False when none is on.
bool transmissionPass(Session& session);
// The normal end, and the stop (Alt-T or PgUp, or a cancelled protocol transfer).
void endTransmission(Session& session);
void stopTransmission(Session& session);

// The remaining-amount figures of row 25: ".57" of a fraction, "  2.5" of minutes.
Bytes fractionText(double fraction);
Bytes minutesText(double minutes);

}  // namespace corvane
