// Sending the transmission file with the XMODEM checksum protocol.
#pragma once
#include "session/session.h"

namespace corvane {

// How a transfer ended: the caller ends the transmission (Ended) or stops it (Stopped).
enum class XmodemSendEnd { Ended, Stopped };

// Runs a transfer of the file open for 128-byte records in session.transmitSlot, from
// the receiver's first NAK to the acknowledged end marker. A failure on the way goes
// to the error handler and leaves as Resume (the terminal loop then calls
// cancelXmodemSend). The caller closes the file.
XmodemSendEnd sendXmodem(Session& session);

// The sender gives up: the cancelled message and a CAN to the receiver.
XmodemSendEnd cancelXmodemSend(Session& session);

}  // namespace corvane
