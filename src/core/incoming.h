// The incoming data path: what waits on the line goes to the screen, the capture
// file and the printer, with XON/XOFF towards the sender.
#pragma once
#include "core/session.h"

namespace corvane {

inline constexpr char kXoff = 19;
inline constexpr char kXon = 17;

// Runs the path once. A key pressed between two chunks throws KeyInterrupt.
void processIncoming(Session& session);
// Appends to printBuffer (StringTooLong past 255 bytes) and runs flushPrinter.
void appendToPrintBuffer(Session& session, ByteView bytes);
void flushPrinter(Session& session);
// The strip table applied to a chunk.
Bytes stripChunk(const StripTable& table, ByteView chunk, bool deleteNuls);

}  // namespace corvane
