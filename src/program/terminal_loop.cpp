#include "program/terminal_loop.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "program/command_keys.h"
#include "program/incoming.h"
#include "session/error_handler.h"
#include "session/line_input.h"
#include "session/program_end.h"
#include "session/resume.h"
#include "session/status_line.h"
#include "split_screen/split_screen.h"
#include "transfer/capture.h"
#include "transfer/file_commands.h"
#include "transfer/transmission.h"

namespace corvane {

namespace {

// Where a Resume reaching the loop goes: the loop's own point is the next pass; the
// points of start-up and of the program's end go on up; a point some command owns
// should have been caught by that command, so reaching here is a fault of the program.
enum class ResumeOwner { Loop, BeyondTheLoop, Unowned };

ResumeOwner ownerOf(ResumePoint point) {
  switch (point) {
    case ResumePoint::TerminalLoop:
      return ResumeOwner::Loop;
    case ResumePoint::RestartFromKeyStrings:
    case ResumePoint::RestartFromDefaults:
    case ResumePoint::ReinitialiseDefaults:
    case ResumePoint::NoSerialPortExit:
    case ResumePoint::ProgramEnd:
      return ResumeOwner::BeyondTheLoop;
    default:
      return ResumeOwner::Unowned;
  }
}

std::int16_t addColumns(std::int16_t column, long count) {
  const long sum = std::clamp<long>(column + count, std::numeric_limits<std::int16_t>::min(),
                                    std::numeric_limits<std::int16_t>::max());
  return static_cast<std::int16_t>(sum);
}

}  // namespace

void TerminalLoop::run() {
  for (;;) {
    if (!pass()) session_.platform.idle(wakeAt());
  }
}

std::optional<Micros> TerminalLoop::wakeAt() const {
  std::optional<Micros> wake = session_.platform.keyboard().pendingDeadline();
  if (lineTryAt_ && (!wake || *lineTryAt_ < *wake)) wake = lineTryAt_;
  return wake;
}

// Only the loop tries the line again: a command runs with the line as it found it
// (a transfer that lost it ends with its own message first).
void TerminalLoop::tryLostLine() {
  SessionState& st = session_.state;
  if (!st.lineLost) st.lineAwaited = false;  // reopened by a command meanwhile
  if (!st.lineAwaited) {
    lineTryAt_.reset();
    return;
  }
  const Micros now = session_.platform.clock().now();
  if (!lineTryAt_) lineTryAt_ = now + kLineRetryInterval;
  if (now < *lineTryAt_) return;
  lineTryAt_ = now + kLineRetryInterval;
  SerialLine& line = session_.line();
  try {
    // With the settings it had, and no word to the modem: the device is back, not a
    // new call (Alt-H is the hang-up).
    line.openLine(st.lineSpec);
    if (st.rate450 && session_.edition.rate450) line.set450();
  } catch (const Failure& failure) {
    line.closeLine();
    recover(session_, failure, FailureSite::LineRetry, ResumePoint::TerminalLoop);
    return;
  }
  st.lineLost = st.lineAwaited = false;
  lineTryAt_.reset();
  st.statusMessage = "Line back: " + st.lineSpec;
  showStatusMessage(session_);
}

bool TerminalLoop::pass() {
  try {
    try {
      return passSteps();
    } catch (const Failure& failure) {
      recover(session_, failure, FailureSite::TerminalLoop, ResumePoint::TerminalLoop);
    }
  } catch (const KeyInterrupt& interrupt) {
    interruptingKey_ = interrupt.key;
  } catch (const Resume& resume) {
    switch (ownerOf(resume.point)) {
      case ResumeOwner::Loop:
        break;
      case ResumeOwner::BeyondTheLoop:
        throw;
      case ResumeOwner::Unowned:
        if (!goOnAfterFullDisk(session_, resume.point)) unownedResumeStop(session_, resume.point);
    }
  }
  return true;
}

bool TerminalLoop::passSteps() {
  SessionState& st = session_.state;
  std::optional<Key> key;
  if (interruptingKey_) {
    key = interruptingKey_;
    interruptingKey_.reset();
  } else {
    tryLostLine();
    // A transmission waits while the line is closed, and goes on once it is back.
    if (!st.lineLost && transmissionPass(session_)) return true;
    if (st.splitScreenOn && st.splitLine.empty()) st.splitColumn = 1;
    // Characters outside the PC's set come as keys here only: the emulation may send them.
    Keyboard& keyboard = session_.platform.keyboard();
    keyboard.passCharacters(true);
    key = session_.platform.pollKey();
    keyboard.passCharacters(false);
  }
  // After a command the pass starts again with the keyboard: a key typed meanwhile
  // comes before what waits on the line.
  if (key && !handleKey(*key)) return true;
  const bool incoming = runIncoming();
  return key || incoming;
}

bool TerminalLoop::handleKey(Key key) {
  if (key.extended) {
    std::optional<Bytes> text;
    attempt(session_, FailureSite::CommandKey, ResumePoint::TerminalLoop, [&] {
      text = dispatchCommandKey(session_, key);
    });
    if (!text) return false;
    if (!text->empty()) typeText(*text);
    return true;
  }
  // VT220 sends its own forms (Backspace as DEL, characters as UTF-8); the echo shows
  // the key as typed.
  std::optional<Bytes> own = session_.emulation->keyText(key);
  if (key.character) {  // outside the PC's set: sent in UTF-8 by VT220, refused elsewhere
    if (own) {
      typeText(*own, "?");
    } else {
      session_.platform.speaker().beep();
    }
    return true;
  }
  if (key.code == 8) {
    backspace(own ? ByteView(*own) : ByteView("\b"));
    return true;
  }
  if (own) {
    typeText(*own, key.text());
    return true;
  }
  typeText(key.text());
  return true;
}

void TerminalLoop::typeText(ByteView text) { typeText(text, text); }

void TerminalLoop::typeText(ByteView text, ByteView echo) {
  SessionState& st = session_.state;
  if (st.lineLost) {  // nothing can go out until the line is back
    session_.platform.speaker().beep();
    return;
  }
  if (st.marginWidth > 0) {
    if (text.find('\r') != ByteView::npos) {
      st.typedColumn = 0;
    } else {
      st.typedColumn = addColumns(st.typedColumn, static_cast<long>(text.size()));
      if (st.marginWidth <= st.typedColumn && st.typedColumn < st.marginWidth + 10)
        session_.platform.speaker().beep();
    }
  }
  if (st.echoOn) {
    // On the typing line the editor shows the key itself, from its own column: an echo
    // at the cursor as well would be out of step after a macro key and could wrap row 25.
    if (!st.splitScreenOn) session_.screen().writeText(echo);
    echoToPrinter(echo);
  }
  sendOrCollect(text);
}

void TerminalLoop::backspace(ByteView sent) {
  SessionState& st = session_.state;
  if (st.lineLost) {
    session_.platform.speaker().beep();
    return;
  }
  st.typedColumn = addColumns(st.typedColumn, -1);
  if (st.echoOn) {
    // The typing line erases once, and never past its column 1 (into row 24).
    if (!st.splitScreenOn) eraseLeft(session_);
    echoToPrinter("\b");
  }
  sendOrCollect(sent);
}

void TerminalLoop::sendOrCollect(ByteView text) {
  if (session_.state.splitScreenOn)
    splitLineKey(session_, text);
  else
    session_.line().sendBytes(text);
}

void TerminalLoop::echoToPrinter(ByteView text) {
  if (!session_.state.printoutActive) return;
  attempt(session_, FailureSite::PrintBufferAppend, ResumePoint::AbandonPrinting, [&] {
    appendToPrintBuffer(session_, text);
  });
}

bool TerminalLoop::runIncoming() {
  SessionState& st = session_.state;
  try {
    if (session_.line().pendingCount() == 0) return false;
    // Only here, with no transfer running, does a remote sz or rz start one.
    st.spotZmodem = session_.edition.moreProtocols && !session_.commandLine.noAutostart && !st.transmitting &&
                    !st.protocolReceiving && st.commParams.dataBitCount() == 8;
    processIncoming(session_);
  } catch (const Failure& failure) {
    st.spotZmodem = false;
    AtReceivePosition receiving(session_);
    recover(session_, failure, FailureSite::IncomingData, ResumePoint::TerminalLoop);
  }
  st.spotZmodem = false;
  const SessionState::RemoteZmodem remote = std::exchange(st.remoteZmodem, SessionState::RemoteZmodem::None);
  if (remote == SessionState::RemoteZmodem::Sends) zmodemAutoReceive(session_);
  if (remote == SessionState::RemoteZmodem::Receives) zmodemAutoTransmit(session_);
  return true;
}

}  // namespace corvane
