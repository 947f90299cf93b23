// Runs a transfer protocol on the session: the line, the cancel keys (Alt-R, Alt-T),
// the time, and the messages its events call for. Failures go to the error handler.
// Like the commands, a transfer owns the keyboard and the screen until it is over.
#pragma once
#include "session/session.h"
#include "transfer/protocol.h"

namespace corvane {

// How a send ended: the caller ends the transmission (Ended) or stops it (Stopped).
enum class TransferEnd { Ended, Stopped };

// Receives into the capture slot (open for 128-byte records, recreated empty) until the
// reception is over, whichever way it ended; the caller then ends the capture. A failure
// whose handler sends the program elsewhere than into the reception leaves as Resume.
void receiveFile(Session& session, const ProtocolKind& protocol);

// Receives with a batch protocol into the directory a DOS name gives ("A:": the logged
// drive's), as the file prompt named it; no capture is involved.
void receiveBatch(Session& session, const ProtocolKind& protocol, ByteView directory);

// Sends the files a DOS name or pattern names, one batch.
TransferEnd sendBatch(Session& session, const ProtocolKind& protocol, ByteView names);

// Sends the file open for 128-byte records in the transmit slot. A failure on the way
// goes to the error handler and leaves as Resume (the terminal loop then calls
// cancelSend). The caller closes the file.
TransferEnd sendFile(Session& session, const ProtocolKind& protocol);

// The sender gives up: the cancelled message, and the protocol tells the receiver.
TransferEnd cancelSend(Session& session, const ProtocolKind& protocol);

}  // namespace corvane
