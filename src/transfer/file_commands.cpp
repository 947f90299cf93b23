/*
 * Runs the receive, transmit, view and delete commands and the two ZMODEM auto-starts. Apart from
 * the auto-receive, which takes the logged drive, they get their file from the shared file prompt.
 * The opened file then moves on to its user: the capture slot, the transmission, or the local view
 * and delete steps, which close it themselves. Receive and transmit also stop what they started,
 * going by captureOn and transmitting in the session state. protocolReceiving, in the same state,
 * tells the capture and the drivers that a protocol owns the incoming bytes, so the batch paths
 * clear it on failure too.
 */
#include "transfer/file_commands.h"

#include "platform/scan_codes.h"
#include "session/error_handler.h"
#include "session/file_slots.h"
#include "session/resume.h"
#include "session/screen_text.h"
#include "session/status_line.h"
#include "transfer/capture.h"
#include "transfer/file_prompt.h"
#include "transfer/text_lines.h"
#include "transfer/transmission.h"
#include "transfer/transfer_driver.h"
#include "transfer/zmodem.h"
#include "transfer/zmodem_abort.h"

namespace corvane {

namespace {

constexpr int kPageLines = 20;
constexpr std::size_t kScreenLine = 80;

void showTitle(Session& session, ByteView title) {
  session.platform.speaker().beep();
  printLine(session);
  printLine(session, title);
}

// The lines of a page a viewed line takes: 1, and one more for every 80 characters
// past the first line of a long one.
int pageLinesOf(std::size_t length) { return length > kScreenLine ? 1 + static_cast<int>(length / kScreenLine) : 1; }

// The viewed lines go to "LPT1:" while printout is on (not to the print port).
class ViewPrinter {
 public:
  explicit ViewPrinter(Session& session) : session_(session) {}
  ~ViewPrinter() { closeSlotQuietly(printer_); }

  void print(ByteView line) {
    if (!session_.state.printoutActive || !session_.edition.viewCopiesToPrinter) return;
    attempt(session_, FailureSite::PrinterOutput, ResumePoint::AbandonPrinting, [&] {
      // Opened at the first line to be printed, so viewing with printout off never touches the
      // printer.
      if (!printer_) printer_ = session_.platform.printers().openPrinter("LPT1:");
      printer_->printLine(line);
    });
  }

 private:
  Session& session_;
  std::unique_ptr<PrinterOutput> printer_;
};

enum class ViewEnd { EndOfFile, Stopped };

ViewEnd showPages(Session& session, TextLines& lines) {
  ViewPrinter printer(session);
  Screen& screen = session.screen();
  for (;;) {
    // Asked only at the top of a page: the last page still waits for a key before the end is
    // reported, while an empty file ends without a wait.
    if (lines.atEnd()) return ViewEnd::EndOfFile;
    for (int shown = 0; shown < kPageLines;) {
      const std::optional<Bytes> line = lines.next();
      if (!line) break;
      if (line->size() < kScreenLine) {
        printLine(session, *line);
      } else {
        screen.writeText(*line);
      }
      printer.print(*line);
      // A long line can carry the count past 20: after 19 lines, one of 200 characters adds 3 and
      // the page ends at 22.
      shown += pageLinesOf(line->size());
    }
    for (;;) {
      const Key key = waitKey(session.platform);
      if (!key.extended && key.code == ' ') break;
      if (key.extended && key.code == scan::AltV) return ViewEnd::Stopped;
      session.platform.speaker().beep();
    }
  }
}

void viewFile(Session& session, OpenedFile opened) {
  SessionState& st = session.state;
  st.statusMessage = " Viewing " + st.lastSpecs.view + session.edition.viewPrompt;
  showStatusMessage(session);
  printLine(session);
  printLine(session);
  printLine(session);
  TextLines lines(session, *opened.file);
  ViewEnd end = ViewEnd::EndOfFile;
  // A Resume to ViewEndOfFile leaves end at its starting value, so a reading failure that resumes
  // there is reported as the end of the file. Other resume points pass through to the caller.
  try {
    end = showPages(session, lines);
  } catch (const Resume& resume) {
    if (resume.point != ResumePoint::ViewEndOfFile) throw;
  }
  session.platform.speaker().beep();
  printLine(session);
  if (end == ViewEnd::EndOfFile) {
    printLine(session, "===END OF FILE " + opened.spec.name + " ===");
  } else {
    printLine(session, "===VIEWING OF FILE " + opened.spec.name + " TERMINATED===");
  }
  // lines reads from this file, so it must not be asked for more after the close.
  closeSlotQuietly(opened.file);
  drawStatusLine(session);
}

void deleteFile(Session& session, OpenedFile opened) {
  printLine(session, "***The first 5 lines are:");
  TextLines lines(session, *opened.file);
  try {
    for (int i = 0; i < 5; ++i) {
      const std::optional<Bytes> line = lines.next();
      if (!line) break;
      printLine(session, *line);
    }
  } catch (const Resume& resume) {
    if (resume.point != ResumePoint::ViewEndOfFile) throw;
  }
  print(session, "***ARE YOU SURE (y/n)?");
  const Key key = waitKey(session.platform);
  // An extended key gives an empty answer and so counts as no; "y" and "Y" both become "Y", the
  // one answer that deletes.
  const Bytes answer = key.extended ? Bytes() : toUpper(Bytes(1, static_cast<char>(key.code)));
  printLine(session, key.extended ? Bytes() : Bytes(1, static_cast<char>(key.code)));
  // Closed before the removal, since a platform may refuse to delete a file that is still open.
  closeSlotQuietly(opened.file);
  if (answer == "Y") {
    if (attempt(session, FailureSite::CommandKey, ResumePoint::TerminalLoop,
                [&] { session.platform.files().remove(opened.spec.name); })) {
      session.platform.speaker().beep();
      printLine(session, " (deleted)");
    }
  } else {
    printLine(session, " (not deleted)");
  }
  printProceed(session);
}

// The prompt shown again after the handler reported a file that could not be opened.
std::optional<OpenedFile> prompt(Session& session, FileCommand command, ByteView chosen = {}) {
  // Each pass asks afresh with the same chosen option; a cancelled prompt comes back as an empty
  // result and ends the loop.
  for (;;) {
    try {
      return promptFileSpec(session, command, chosen);
    } catch (const Resume& resume) {
      if (resume.point != ResumePoint::FileSpecPrompt && resume.point != ResumePoint::EndOfListing) throw;
    }
  }
}

}  // namespace

void receiveCommand(Session& session) {
  SessionState& st = session.state;
  if (st.captureOn) {
    endCapture(session);
    return;
  }
  st.protocolReceiving = false;
  showTitle(session, "===RECEIVE A FILE===");
  std::optional<OpenedFile> opened = prompt(session, FileCommand::Receive);
  if (!opened) return;
  // A batch has no opened file: spec.name is the directory to receive into, and the capture slot
  // is left alone.
  if (opened->option.kind->batch) {
    st.protocolReceiving = true;
    try {
      receiveBatch(session, *opened->option.kind->protocol, opened->spec.name);
    } catch (...) {
      st.protocolReceiving = false;
      throw;
    }
    st.protocolReceiving = false;
    restoreStatusLine(session);
    return;
  }
  // The slot is closed before the new file moves in, so a file still held there is finished first.
  closeSlot(session.captureSlot);
  session.captureSlot = std::move(opened->file);
  st.captureFileName = opened->spec.name;
  const ProtocolKind* protocol = opened->option.kind->protocol;
  // Set before startCapture, which makes the file anew as 128-byte records for a protocol instead
  // of appending to it.
  if (protocol) st.protocolReceiving = true;
  startCapture(session);
  // A plain capture stays on after the return; the next receive command ends it.
  if (!protocol) return;
  try {
    receiveFile(session, *protocol);
  } catch (...) {
    // The failure may already have ended the capture, as a full disk does, so it is ended here
    // only if still on.
    if (st.captureOn) endCapture(session);
    throw;
  }
  endCapture(session);
}

void transmitCommand(Session& session) {
  SessionState& st = session.state;
  if (st.transmitting) {
    stopTransmission(session);
    return;
  }
  showTitle(session, "===TRANSMIT A FILE===");
  std::optional<OpenedFile> opened = prompt(session, FileCommand::Transmit);
  if (!opened) return;
  startTransmission(session, std::move(*opened));
}

void viewCommand(Session& session) {
  showTitle(session, "===VIEW A FILE===");
  std::optional<OpenedFile> opened = prompt(session, FileCommand::View);
  if (opened) viewFile(session, std::move(*opened));
}

void deleteCommand(Session& session) {
  showTitle(session, "===DELETE A FILE===");
  std::optional<OpenedFile> opened = prompt(session, FileCommand::Delete);
  if (opened) deleteFile(session, std::move(*opened));
}

void zmodemAutoReceive(Session& session) {
  SessionState& st = session.state;
  session.platform.speaker().beep();
  printLine(session);
  // Stripping would take bytes out of the protocol's own data. The count is not put back after the
  // transfer.
  if (st.stripTable.count > 0) {
    printLine(session, "*** Stripping disabled for ZMODEM ***");
    st.stripTable.count = 0;
  }
  st.protocolReceiving = true;
  try {
    receiveBatch(session, kZmodem, st.loggedDrive);
  } catch (...) {
    st.protocolReceiving = false;
    throw;
  }
  st.protocolReceiving = false;
  restoreStatusLine(session);
}

void zmodemAutoTransmit(Session& session) {
  showTitle(session, "===TRANSMIT A FILE WITH ZMODEM (the receiver waits)===");
  std::optional<OpenedFile> opened = prompt(session, FileCommand::Transmit, "Z");
  // "Z" serves only an answer without "=", so a typed option can pick another protocol. In that
  // case, as after a cancel, the waiting receiver is sent the abort, and a file opened by the
  // prompt is released on return.
  if (!opened || opened->option.kind->protocol != &kZmodem) {
    session.line().sendBytes(zmodem::kAbort);
    if (opened) printLine(session, "***Only ZMODEM answers the receiver: it was told to stop");
    return;
  }
  startTransmission(session, std::move(*opened));
}

}  // namespace corvane
