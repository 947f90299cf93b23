/*
 * Records received text in the capture file and appends pictures of the screen to a separate dump
 * file. startCapture prepares the slot and sets captureOn, writeCapture and flushCapture work
 * through captureStep, and endCapture undoes the start. Disk failures go through recover, which
 * may return or throw a Resume; goOnAfterFullDisk tells whether such a resume point is dealt with
 * here.
 */
#include "transfer/capture.h"

#include "session/error_handler.h"
#include "session/file_slots.h"
#include "session/screen_text.h"
#include "session/status_line.h"
#include "transfer/capture_file.h"

namespace corvane {

namespace {

constexpr int kDumpRows = 24;
constexpr int kDumpColumns = 79;

// Nothing goes out on a line that is lost.
void sendNotice(Session& session, ByteView text) {
  if (!session.state.messagesOn || session.state.lineLost) return;
  session.line().sendBytes("\a\r");
  session.line().sendLine(text);
}

Bytes dumpRecord(Session& session) {
  const Screen& screen = session.screen();
  Bytes record;
  // Room for 24 rows, two rules and the stamp, 27 lines of 79 characters and a line end: 81 * 27 =
  // 2187 bytes.
  record.reserve((kDumpColumns + 2) * (kDumpRows + 3));
  for (int r = 1; r <= kDumpRows; ++r) {
    for (int c = 1; c <= kDumpColumns; ++c) record += static_cast<char>(screen.cellChar(r, c));
    record += "\r\n";
  }
  const Clock& clock = session.platform.clock();
  record += Bytes(kDumpColumns, '-') + "\r\n";
  record += session.edition.dumpStampOpen + dateText(clock) + " at " + timeText(clock) +
            session.edition.dumpStampClose + "\r\n";
  record += Bytes(kDumpColumns, '=') + "\r\n";
  return record;
}

void endOfDump(Session& session) {
  Speaker& speaker = session.platform.speaker();
  speaker.tone(660, 2);
  speaker.beep();
  drawStatusLine(session);
  restoreCursor(session);
}

}  // namespace

// A protocol receive starts with a new file opened for records, whereas a plain capture wraps the
// file already in the slot. captureOn is set last, so a failure on the way leaves the capture off.
void startCapture(Session& session) {
  SessionState& st = session.state;
  if (st.protocolReceiving) {
    closeSlot(session.captureSlot);
    FileSystem& files = session.platform.files();
    files.remove(st.captureFileName);
    session.captureSlot = files.open(st.captureFileName, OpenMode::Records);
  } else {
    session.captureSlot = std::make_unique<CaptureFile>(std::move(session.captureSlot));
    // Nothing reaches the terminal before it is in the file.
    session.platform.setBeforeDraw([&session] {
      // The cast gives null for an empty slot or another kind of file, and then nothing is
      // flushed.
      if (auto* file = dynamic_cast<CaptureFile*>(session.captureSlot.get())) file->flushQuietly();
    });
    sendNotice(session, "===READY TO RECEIVE===");
  }
  st.statusMessage = " Receiving " + st.lastSpecs.receive + "  (ALT-R to Terminate)";
  showStatusMessage(session);
  st.captureOn = true;
}

namespace {

// An empty slot is made a Failure too, so it takes the same path as a disk error. When recover
// returns, the capture ends here; when it throws a Resume, endCapture is not reached and the
// handler of that Resume has to end it.
template <class Step>
void captureStep(Session& session, Step&& step) {
  try {
    if (!session.captureSlot) fail(ErrorCondition::BadFileNumber, "capture file not open");
    step(*session.captureSlot);
  } catch (const Failure& f) {
    recover(session, f, FailureSite::Capture, ResumePoint::ReceiveCommandEndsCapture);
    endCapture(session);
  }
}

}  // namespace

void writeCapture(Session& session, ByteView chunk) {
  captureStep(session, [&](File& file) { file.write(chunk); });
}

void flushCapture(Session& session) {
  if (!session.state.captureOn) return;
  captureStep(session, [](File& file) {
    if (auto* capture = dynamic_cast<CaptureFile*>(&file)) capture->flush();
  });
}

// captureOn goes off first, so a flushCapture from here on does nothing. Clearing
// protocolReceiving makes the next start a plain capture unless it is set again.
void endCapture(Session& session) {
  SessionState& st = session.state;
  st.captureOn = false;
  st.protocolReceiving = false;
  session.platform.speaker().beep();
  printLine(session);
  printLine(session, "===RECEIPT OF FILE " + st.captureFileName + " TERMINATED===");
  printLine(session);
  // The callback looks into the capture slot, so it is taken away before the slot is closed.
  session.platform.setBeforeDraw({});
  // What the disk could not take has been reported already; the file is given up.
  closeSlotQuietly(session.captureSlot);
  restoreStatusLine(session);
  sendNotice(session, "===FILE RECEIVED===");
}

void screenDump(Session& session) {
  SessionState& st = session.state;
  session.platform.speaker().tone(440, 2);
  const Bytes& name = session.defaults.screenDumpFile;
  // The dump has a file of its own: a capture in progress keeps its file open.
  std::unique_ptr<File> dump;
  try {
    try {
      dump = session.platform.files().open(name, OpenMode::Append);
    } catch (const Failure& f) {
      recover(session, f, FailureSite::ScreenDumpOpening, ResumePoint::EndOfScreenDump);
      endOfDump(session);
      return;
    }
    st.statusMessage = " Appending to " + name + " at " + timeText(session.platform.clock());
    showStatusMessage(session);
    dump->write(dumpRecord(session));
    // Closed inside the try, so that an error reported only at closing is handled like a failed
    // write.
    closeSlot(dump);
  } catch (const Failure& f) {
    closeSlotQuietly(dump);
    try {
      recover(session, f, FailureSite::ScreenDumpWriting, ResumePoint::EndOfScreenDump);
    } catch (const Resume& resume) {
      // Recovery from a failed dump may ask for the running capture to end; that is done here in
      // place of the usual end of the dump. Other resume points go on to the caller.
      if (resume.point != ResumePoint::ReceiveCommandEndsCapture) throw;
      endCapture(session);
      return;
    }
  }
  endOfDump(session);
}

// True means the point is settled and the session can go on; false leaves it to the caller. The
// captureOn test keeps a capture that has already ended from being announced twice.
bool goOnAfterFullDisk(Session& session, ResumePoint point) {
  if (point == ResumePoint::ReceiveCommandEndsCapture) {
    if (session.state.captureOn) endCapture(session);
    return true;
  }
  return point == ResumePoint::EndOfScreenDump;
}

}  // namespace corvane
