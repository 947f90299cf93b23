// The incoming data path: what waits on the line goes to the screen, the capture
// file and the printer, with XON/XOFF towards the sender.
#pragma once
#include <functional>
#include <utility>

#include "core/session.h"

namespace corvane {

inline constexpr char kXoff = 19;
inline constexpr char kXon = 17;

// Runs the path once. A key pressed between two chunks throws KeyInterrupt.
void processIncoming(Session& session);
// While it lives, `watcher` is told each chunk the path shows; the watcher before it
// comes back afterwards.
class WatchIncoming {
 public:
  WatchIncoming(Session& session, std::function<void(ByteView)> watcher)
      : session_(session), previous_(std::exchange(session.incomingWatcher, std::move(watcher))) {}
  ~WatchIncoming() { session_.incomingWatcher = std::move(previous_); }
  WatchIncoming(const WatchIncoming&) = delete;
  WatchIncoming& operator=(const WatchIncoming&) = delete;

 private:
  Session& session_;
  std::function<void(ByteView)> previous_;
};

// Appends to printBuffer (StringTooLong past 255 bytes) and runs flushPrinter.
void appendToPrintBuffer(Session& session, ByteView bytes);
void flushPrinter(Session& session);
// The strip table applied to a chunk.
Bytes stripChunk(const StripTable& table, ByteView chunk, bool deleteNuls);

}  // namespace corvane
