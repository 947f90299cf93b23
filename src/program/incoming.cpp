#include "program/incoming.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "emulation/printout.h"
#include "emulation/screen_ops.h"
#include "emulation/session_terminal.h"
#include "platform/control_codes.h"
#include "session/error_handler.h"
#include "session/resume.h"
#include "session/screen_text.h"
#include "session/status_line.h"
#include "transfer/capture.h"
#include "transfer/zmodem_autostart.h"

namespace corvane {

namespace {

constexpr std::size_t kLowWater = 128;     // free bytes in the receive queue
constexpr std::size_t kLongestText = 255;  // the longest chunk and print buffer
constexpr std::size_t kPrinterFlushAt = 220;

// Replacements are at most one byte, so the chunk never grows and is rewritten in
// place; deleting NULs right after each pair's replacement is the same as a pass of
// its own, since a later pair never sees a NUL either way.
void stripInPlace(const StripTable& table, Bytes& chunk, bool deleteNuls) {
  const int count = std::clamp(table.count, 0, static_cast<int>(table.pairs.size()));
  for (int p = 0; p < count; ++p) {
    const StripPair& pair = table.pairs[static_cast<std::size_t>(p)];
    const bool hasReplacement = !pair.replacement.empty();
    const char replacement = hasReplacement ? pair.replacement[0] : '\0';
    std::size_t out = 0;
    for (const char c : chunk) {
      char kept = c;
      if (c == pair.strip) {
        if (!hasReplacement) continue;
        kept = replacement;
      }
      if (deleteNuls && kept == '\0') continue;
      chunk[out++] = kept;
    }
    chunk.resize(out);
  }
}

// The chunk into the session log. A failure stops the log, said once on row 25; the
// terminal, the capture and the rest go on.
void writeSessionLog(Session& session, ByteView chunk) {
  if (const std::optional<std::string> failure = session.sessionLog->write(chunk)) {
    session.state.statusMessage = " Log stopped: " + *failure;
    showStatusMessage(session);
  }
}

void sendByte(Session& session, char byte) { session.line().sendBytes(ByteView(&byte, 1)); }

// Text of the echo to the printer. The remote side's echo prints as far as its limit
// allows: false when the limit has been reached, and that echo has ended.
bool printEcho(Session& session, ByteView text) {
  if (!session.state.printoutByRemote) {
    session.printerSlot->printText(text);
    return true;
  }
  RemotePrinterOutput(*session.printerSlot, session.remotePrinting).printText(text);
  if (!session.remotePrinting.spent()) return true;
  remotePrintLimitReached(SessionTerminal(session).terminal());
  return false;
}

// One chunk: steps 3 to 9 of the path. The printer's copy is made before the cursor
// goes back to the typing line, so that a printer failure is reported with the text.
void takeChunk(Session& session, std::size_t pending) {
  SessionState& st = session.state;
  AtReceivePosition receiving(session);

  Bytes chunk = session.line().receiveBytes(std::min(pending, kLongestText));
  if (st.stripTable.count > 0) stripInPlace(st.stripTable, chunk, session.edition.deleteNulsWhenStripping);
  // A remote sz's or rz's first header: the text before it is shown, the header and
  // what follows it are the transfer's.
  if (st.spotZmodem) {
    if (!st.zmodemHeld.empty()) chunk = std::exchange(st.zmodemHeld, Bytes()) + chunk;
    const ZmodemSpot spot = spotZmodemStart(chunk, st.zmodemAfterPad);
    if (spot.found != ZmodemSpot::Found::None) {
      st.remoteZmodem = spot.found == ZmodemSpot::Found::Sender ? SessionState::RemoteZmodem::Sends
                                                                : SessionState::RemoteZmodem::Receives;
      chunk.resize(spot.begin);
    } else if (spot.held > 0) {
      st.zmodemHeld = chunk.substr(chunk.size() - spot.held);
      chunk.resize(chunk.size() - spot.held);
    }
    if (!chunk.empty()) st.zmodemAfterPad = chunk.back() == '*';
  } else if (!st.zmodemHeld.empty()) {
    chunk = std::exchange(st.zmodemHeld, Bytes()) + chunk;  // what was held back is text after all
  }

  if (st.captureOn) writeCapture(session, chunk);
  if (session.sessionLog) writeSessionLog(session, chunk);

  session.emulation->receive(chunk);
  if (session.incomingWatcher) session.incomingWatcher(chunk);

  if (st.printoutActive && !st.transmitting) {
    attempt(session, FailureSite::PrintBufferAppend, ResumePoint::AbandonPrinting, [&] {
      appendToPrintBuffer(session, chunk);
    });
  }
}

// The capture file's buffer written out; a failure is reported with the received text.
void flushCaptureHere(Session& session) {
  if (!session.state.captureOn) return;
  AtReceivePosition receiving(session);
  flushCapture(session);
}

}  // namespace

AtReceivePosition::AtReceivePosition(Session& session) : session_(session), active_(session.state.splitScreenOn) {
  if (active_) session.screen().moveCursor(session.state.savedRow, session.state.savedColumn, false);
}

AtReceivePosition::~AtReceivePosition() {
  if (!active_ || !session_.state.splitScreenOn) return;
  saveCursor(session_);
  session_.screen().moveCursor(kLastTextRow + 1, session_.state.splitColumn, true);  // the typing line
}

Bytes stripChunk(const StripTable& table, ByteView chunk, bool deleteNuls) {
  Bytes out(chunk);
  stripInPlace(table, out, deleteNuls);
  return out;
}

void processIncoming(Session& session) {
  SessionState& st = session.state;
  SerialLine& line = session.line();
  try {
    for (;;) {
      if (line.freeSpace() < kLowWater) {
        st.xoffSent = true;
        sendByte(session, kXoff);
      }
      if (const std::size_t pending = line.pendingCount(); pending > 0) takeChunk(session, pending);
      if (st.remoteZmodem != SessionState::RemoteZmodem::None) {
        flushCaptureHere(session);
        return;  // the terminal loop starts the transfer
      }
      if (!st.tempAltEntry) {
        if (const auto key = session.platform.pollKey()) {
          flushCaptureHere(session);
          throw KeyInterrupt{*key};
        }
      }
      if (line.pendingCount() > 0) continue;
      if (st.xoffSent) {
        st.xoffSent = false;
        sendByte(session, kXon);
      }
      flushCaptureHere(session);
      // In split-screen operation the receive position has been kept already.
      if (st.tempAltEntry && !st.splitScreenOn) saveCursor(session);
      return;
    }
  } catch (const Failure& f) {
    // Failures of the line itself (and of the answers the emulation sends).
    AtReceivePosition receiving(session);
    recover(session, f, FailureSite::IncomingData, ResumePoint::AbandonPrinting);
  }
}

void appendToPrintBuffer(Session& session, ByteView bytes) {
  Bytes& buffer = session.state.printBuffer;
  if (buffer.size() + bytes.size() > kLongestText) {
    fail(ErrorCondition::StringTooLong, "printer buffer past 255 bytes");
  }
  buffer.append(bytes);
  flushPrinter(session);
}

void flushPrinter(Session& session) {
  Bytes& buffer = session.state.printBuffer;
  while (buffer.size() > 1) {
    const std::size_t bs = buffer.find(kBackspace);
    if (bs == Bytes::npos) break;
    if (bs == 0) {
      buffer.erase(0, 1);
    } else {
      buffer.erase(bs - 1, 2);
    }
  }
  if (!session.printerSlot) return;  // printing suspended: the text waits
  attempt(session, FailureSite::PrinterOutput, ResumePoint::AbandonPrinting, [&] {
    for (std::size_t cr = buffer.find(kReturn); cr != Bytes::npos; cr = buffer.find(kReturn)) {
      if (!printEcho(session, ByteView(buffer).substr(0, cr + 1))) return;
      buffer.erase(0, cr + 1);
    }
    if (buffer.size() > kPrinterFlushAt) {
      if (!printEcho(session, buffer)) return;
      buffer.clear();
    }
  });
}

}  // namespace corvane
