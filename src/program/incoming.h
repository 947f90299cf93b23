// The incoming data path: what waits on the line goes to the screen, the capture
// file and the printer, with XON/XOFF towards the sender.
#pragma once
#include <functional>
#include <utility>

#include "session/session.h"

namespace corvane {

// Runs the path once. A key pressed between two chunks throws KeyInterrupt.
void processIncoming(Session& session);

// In split-screen operation, received text and what is said about it (a failure's
// messages included) go on at the receive position, savedRow and savedColumn. While
// this lives the cursor is there, hidden; when it ends, however that happens, the
// position reached is kept and the cursor goes back to the typing line on row 25.
// Outside the mode it does nothing.
class AtReceivePosition {
 public:
  explicit AtReceivePosition(Session& session);
  ~AtReceivePosition();
  AtReceivePosition(const AtReceivePosition&) = delete;
  AtReceivePosition& operator=(const AtReceivePosition&) = delete;

 private:
  Session& session_;
  const bool active_;
};

// Appends to printBuffer (StringTooLong past 255 bytes) and runs flushPrinter.
void appendToPrintBuffer(Session& session, ByteView bytes);
void flushPrinter(Session& session);
// The strip table applied to a chunk.
Bytes stripChunk(const StripTable& table, ByteView chunk, bool deleteNuls);

}  // namespace corvane
