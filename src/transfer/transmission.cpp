#include "transfer/transmission.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/control_codes.h"
#include "platform/scan_codes.h"
#include "session/defaults_table.h"
#include "session/error_handler.h"
#include "session/file_slots.h"
#include "session/resume.h"
#include "session/screen_text.h"
#include "session/status_line.h"
#include "transfer/transfer_driver.h"
#include "transfer/transfer_options.h"

namespace corvane {

namespace {

constexpr int kFigureColumn = 74;
constexpr std::size_t kLongestBatch = 128;

Transmission& current(Session& session) { return *session.state.transmission; }
Sending sendingOf(const Transmission& t) { return transferOption(t.option).sending; }

Bytes withoutLineFeeds(ByteView text) {
  Bytes out;
  out.reserve(text.size());
  for (const char c : text)
    if (c != kLineFeed) out += c;
  return out;
}

// Row 25 from column 74, never into column 80 (it would scroll the terminal area).
void writeFigure(Session& session, ByteView text) {
  Screen& screen = session.screen();
  const int row = screen.cursorRow(), column = screen.cursorColumn();
  const int room = std::max(0, screen.width() - kFigureColumn);
  reverseColours(session);
  screen.moveCursor(25, kFigureColumn);
  screen.writeText(text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(room))));
  normalColours(session);
  screen.moveCursor(row, column);
}

// XOFF and XON in what arrived, in order; the last of them decides.
void noteFlowControl(Session& session, ByteView bytes) {
  Transmission& t = current(session);
  for (const char c : bytes) {
    if (c == kXoff) {
      t.paused = true;
      highlightColours(session);
      session.screen().writeText("<<XOFF>>");
      normalColours(session);
    } else if (c == kXon) {
      t.paused = false;
    }
  }
}

// The incoming path once, with XOFF and XON in the shown text noted. Answers the key
// that interrupted it, if one did.
std::optional<Key> runIncoming(Session& session) {
  if (session.line().pendingCount() == 0) return std::nullopt;
  WatchIncoming watch(session, [&session](ByteView chunk) { noteFlowControl(session, chunk); });
  try {
    session.terminalSteps.processIncoming(session);
  } catch (const KeyInterrupt& interrupt) {
    return interrupt.key;
  }
  return std::nullopt;
}

void idleForInput(Session& session) { session.platform.idle(session.platform.keyboard().pendingDeadline()); }

// Holds while paused by XOFF: until XON arrives or Alt-O is pressed. What arrives here
// is only looked at for XOFF and XON.
void xoffCheck(Session& session) {
  Transmission& t = current(session);
  SerialLine& line = session.line();
  for (;;) {
    const std::size_t pending = line.pendingCount();
    if (pending > 0) {
      const bool wasPaused = t.paused;
      noteFlowControl(session, line.receiveBytes(pending));
      if (wasPaused && !t.paused) return;
    }
    if (!t.paused) return;
    const std::optional<Key> key = session.platform.pollKey();
    if (key && key->extended && key->code == scan::AltO) {
      t.paused = false;
      return;
    }
    if (!key && line.pendingCount() == 0) idleForInput(session);
  }
}

// After a line of a paced send: a pause, or the remote's prompt (or a space typed).
// Entered after the last line (`lastRecord`), a command key only ends the wait.
void paceWait(Session& session, bool lastRecord) {
  Transmission& t = current(session);
  SerialLine& line = session.line();
  Platform& platform = session.platform;
  bool first = lastRecord;
  for (;;) {
    if (!first && t.lastKey && t.lastKey->extended) {
      if (!lastRecord) t.commandKey = true;
      return;
    }
    first = false;
    while (!line.transmitterEmpty()) platform.idle(platform.clock().now() + 1'000'000 / 20);
    if (t.pacingValue > 0) {
      waitUntil(platform, platform.clock(), platform.clock().now() + ticksToMicros(t.pacingValue * 18));
      return;
    }
    Bytes batch;
    std::optional<Key> key;
    {
      WatchIncoming watch(session, [&batch](ByteView chunk) { batch.append(chunk); });
      try {
        if (line.pendingCount() > 0) session.terminalSteps.processIncoming(session);
      } catch (const KeyInterrupt& interrupt) {
        key = interrupt.key;
      }
    }
    const bool nothingArrived = batch.empty();
    if (batch.empty() || batch.size() > kLongestBatch) batch = Bytes(1, '\0');
    if (!key) key = platform.pollKey();
    if (key) t.lastKey = key;
    if (batch.find(t.pacingArgument) != Bytes::npos) return;
    if (key && !key->extended && key->code == ' ') return;
    if (!key && nothingArrived && line.pendingCount() == 0) idleForInput(session);
  }
}

// Sends a record line by line from `from`. True when a command key stopped it after
// a line; the rest waits in the transmission for the next pass.
bool sendPaced(Session& session, const Bytes& record, std::size_t from) {
  Transmission& t = current(session);
  SerialLine& line = session.line();
  Screen& screen = session.screen();
  Bytes run;
  for (std::size_t i = from; i < record.size(); ++i) {
    const char c = record[i];
    if (c == kLineFeed) continue;
    if (c != kReturn) {
      run += c;
      continue;
    }
    line.sendBytes(run);
    screen.writeText(run);
    run.clear();
    line.sendBytes(" \r");
    screen.writeText("\r");
    t.lastKey.reset();
    paceWait(session, false);
    if (t.commandKey) {
      t.pacedRecord = record;
      t.pacedResumeAt = i + 1;
      return true;
    }
  }
  line.sendBytes(run);
  screen.writeText(run);
  t.pacedResumeAt.reset();
  return false;
}

// A command key typed during the transmission; typed text is never sent meanwhile.
void runCommandKey(Session& session, Key key) {
  if (!key.extended) return;
  attempt(session, FailureSite::CommandKey, ResumePoint::TerminalLoop, [&] { (void)session.terminalSteps.dispatchCommandKey(session, key); });
}

void sendLastRecord(Session& session) {
  Transmission& t = current(session);
  const Sending mode = sendingOf(t);
  SerialLine& line = session.line();
  Screen& screen = session.screen();
  long position = (t.record - 1) * static_cast<long>(kRecordSize);
  const Bytes record = t.fileLength > position ? session.transmitSlot->readRecord(t.record) : Bytes();
  for (const char c : record) {
    ++position;
    if (position > t.fileLength) break;
    if (mode != Sending::Binary && c == kCtrlZ) break;
    if (mode == Sending::Paced && c == kLineFeed) continue;
    line.sendBytes(ByteView(&c, 1));
    if (mode == Sending::Paced && c == kReturn) {
      screen.writeText("\r");
      t.lastKey.reset();
      paceWait(session, true);
    } else if (mode != Sending::Binary && c != kLineFeed) {
      screen.writeText(ByteView(&c, 1));
    }
  }
}

// What arrived while the last record went out, before the end is shown. The current
// edition shows (and captures) it; the earlier one drops it.
std::optional<Key> drainLine(Session& session) {
  SerialLine& line = session.line();
  if (!session.edition.textSendShowsIncoming) {
    while (const std::size_t pending = line.pendingCount()) line.receiveBytes(pending);
    return std::nullopt;
  }
  while (line.pendingCount() > 0)
    if (auto key = runIncoming(session)) return key;
  return std::nullopt;
}

void showRemaining(Session& session) {
  Transmission& t = current(session);
  const double remaining = static_cast<double>(t.fileLength - t.record * static_cast<long>(kRecordSize));
  if (sendingOf(t) == Sending::Paced) {
    writeFigure(session, fractionText(remaining / static_cast<double>(t.fileLength)));
  } else {
    writeFigure(session, minutesText(remaining / static_cast<double>(t.bytesPerMinute)));
  }
}

// One pass: a record (or the rest of a paced one), what arrived meanwhile, XOFF, a key.
void sendNextRecord(Session& session) {
  SessionState& st = session.state;
  Transmission& t = current(session);
  const Sending mode = sendingOf(t);
  // A recovery that closed every file leaves the transmission where it was.
  if (!session.transmitSlot) reopenPrinterSlot(session);
  if (t.pacedResumeAt) {
    if (sendPaced(session, t.pacedRecord, *t.pacedResumeAt)) {
      t.commandKey = false;
      runCommandKey(session, *t.lastKey);
      return;
    }
  } else {
    ++t.record;
    if (t.record * static_cast<long>(kRecordSize) >= t.fileLength) {
      sendLastRecord(session);
      const std::optional<Key> key = drainLine(session);
      endTransmission(session);
      if (key) runCommandKey(session, *key);
      return;
    }
    showRemaining(session);
    const Bytes record = session.transmitSlot->readRecord(t.record);
    if (mode == Sending::Paced) {
      if (sendPaced(session, record, 0)) {
        t.commandKey = false;
        runCommandKey(session, *t.lastKey);
        return;
      }
    } else {
      session.line().sendBytes(record);
      const bool plainText = mode == Sending::Text;
      if (plainText && (st.echoOn || !session.edition.textSendShowsIncoming))
        session.screen().writeText(withoutLineFeeds(record));
    }
  }
  const bool showIncoming = session.edition.textSendShowsIncoming || mode != Sending::Text;
  std::optional<Key> key;
  if (showIncoming) key = runIncoming(session);
  if (!key) {
    xoffCheck(session);
    key = session.platform.pollKey();
  }
  if (key) runCommandKey(session, *key);
}

void finish(Session& session, ByteView screenText, ByteView notice) {
  SessionState& st = session.state;
  st.transmitting = false;
  st.transmission.reset();
  session.platform.speaker().beep();
  printLine(session);
  printLine(session, screenText);
  closeSlotQuietly(session.transmitSlot);
  // The printer gets its slot back.
  attempt(session, FailureSite::PrinterOutput, ResumePoint::AbandonPrinting, [&] { reopenPrinterSlot(session); });
  restoreStatusLine(session);
  // Nothing goes out on a line that is lost.
  if (st.messagesOn && !st.lineLost) session.line().sendBytes(notice);
}

void afterProtocol(Session& session, TransferEnd end) {
  if (end == TransferEnd::Ended) {
    endTransmission(session);
  } else {
    stopTransmission(session);
  }
}

}  // namespace

Bytes fractionText(double fraction) {
  const long hundredths = std::lround(fraction * 100);
  char text[32];
  if (hundredths >= 100) {
    std::snprintf(text, sizeof text, "%ld.%02ld", hundredths / 100, hundredths % 100);
  } else {
    std::snprintf(text, sizeof text, ".%02ld", std::max(0L, hundredths));
  }
  return text;
}

Bytes minutesText(double minutes) {
  char text[32];
  std::snprintf(text, sizeof text, "%5.1f", std::clamp(minutes, 0.0, 999.9));
  return text;
}

void startTransmission(Session& session, OpenedFile opened) {
  SessionState& st = session.state;
  const TransferOption& kind = *opened.option.kind;
  // The transmission holds the printer's slot: printer echo waits until it ends. The
  // file stays open for reading as the prompt opened it (a write-protected disk will do).
  closeSlot(session.printerSlot);
  session.transmitSlot = std::move(opened.file);
  st.transferFileName = opened.spec.name;
  if (kind.batch) {
    st.statusMessage = " Transmitting " + st.lastSpecs.transmit + " (ALT-T to terminate)";
    showStatusMessage(session);
    Transmission t;
    t.option = kind.letter;
    st.transmitting = true;
    st.transmission = t;
    afterProtocol(session, sendBatch(session, *kind.protocol, opened.spec.name));
    return;
  }

  const char* label = kind.protocol                   ? "  # of blocks:"
                      : kind.sending == Sending::Paced ? "  percent remain:"
                                                       : "   min. remain:";
  st.statusMessage = " Transmitting " + st.lastSpecs.transmit + " (ALT-T to terminate)" + label;
  showStatusMessage(session);
  const long length = session.transmitSlot->size();
  if (kind.protocol) {
    writeFigure(session, numberText((length + static_cast<long>(kRecordSize) - 1) / static_cast<long>(kRecordSize)));
  } else if (st.messagesOn) {
    session.line().sendBytes("\r0 '===START OF FILE===\a\r");
  }
  Transmission t;
  t.option = kind.letter;
  st.transmitting = true;
  if (kind.protocol) {
    st.transmission = t;
    afterProtocol(session, sendFile(session, *kind.protocol));
    return;
  }
  if (kind.sending == Sending::Binary) printLine(session, "(sending file as binary...)");
  t.fileLength = length;
  t.bytesPerMinute = std::max(1L, st.commParams.speed() * 6);
  t.pacingArgument = opened.option.pacingArgument;
  t.pacingValue = opened.option.pacingValue;
  st.transmission = t;
  sendNextRecord(session);
}

bool transmissionPass(Session& session) {
  SessionState& st = session.state;
  if (!st.transmitting || !st.transmission) return false;
  if (const ProtocolKind* protocol = transferOption(st.transmission->option).protocol) {
    afterProtocol(session, cancelSend(session, *protocol));
    return true;
  }
  attempt(session, FailureSite::Transmission, ResumePoint::TerminalLoop, [&] { sendNextRecord(session); });
  return true;
}

void endTransmission(Session& session) {
  finish(session, "===END OF FILE " + session.state.transferFileName + "===", "65529 '===END OF FILE===\a\r");
}

void stopTransmission(Session& session) {
  finish(session, "===TRANSMISSION OF FILE " + session.state.transferFileName + " TERMINATED===",
         "\r===TRANSMISSION OF FILE  TERMINATED===    \a\r");
}

}  // namespace corvane
