#include "transfer/xmodem_send.h"

#include "session/error_handler.h"
#include "session/screen_text.h"
#include "transfer/xmodem_block.h"
#include "transfer/xmodem_line.h"

namespace corvane {

namespace {

using namespace xmodem;

// The transfer is given up at the first error count above this.
constexpr int kErrorLimit = 12;
constexpr int kQuietRetries = 9;

class Sender {
 public:
  explicit Sender(Session& session) : session_(session), length_(session.transmitSlot->size()) {}
  XmodemSendEnd run();

 private:
  enum class Step { Send, AwaitAnswer, Resend, EndMarker, Finished, ReceiverCancelled, Cancel };

  void prepareBlock();
  Step waitForStart();
  Step sendBlock();
  Step awaitAnswer();
  Step answered(ByteView batch);
  Step resend();
  Step endMarker();
  void send(ByteView bytes) { session_.line().sendBytes(bytes); }

  Session& session_;
  const long length_;
  long blockCounter_ = 0;
  long bytesRead_ = 0;
  Bytes prepared_, current_;
  long preparedNumber_ = 0, currentNumber_ = 0;
  int errors_ = 0;
  bool lastBlockSent_ = false;
  bool endMarkerSent_ = false;
};

XmodemSendEnd Sender::run() {
  printLine(session_, "===TRANSMIT FILE WITH XMODEM===");
  printLine(session_);
  prepareBlock();
  printLine(session_, "***Holding for Start...");
  purgeLine(session_);
  Step step = waitForStart();
  for (;;) {
    switch (step) {
      case Step::Send: step = sendBlock(); break;
      case Step::AwaitAnswer: step = awaitAnswer(); break;
      case Step::Resend: step = resend(); break;
      case Step::EndMarker: step = endMarker(); break;
      case Step::Finished: return XmodemSendEnd::Ended;
      case Step::ReceiverCancelled:
        printLine(session_);
        printLine(session_, "***Cancelled by Receiver");
        return XmodemSendEnd::Stopped;
      case Step::Cancel: return cancelXmodemSend(session_);
    }
  }
}

// The file's last block keeps only what the file still holds, filled up with NULs.
void Sender::prepareBlock() {
  ++blockCounter_;
  bytesRead_ += static_cast<long>(kDataSize);
  const long kept = length_ - bytesRead_ + static_cast<long>(kDataSize);
  Bytes data;
  if (kept > 0) {
    data = session_.transmitSlot->readRecord(blockCounter_);
    if (kept < static_cast<long>(kDataSize)) data.resize(static_cast<std::size_t>(kept));
  }
  prepared_ = makeBlock(blockCounter_, data);
  preparedNumber_ = blockCounter_;
}

// Only NAK starts the transfer; other bytes are dropped one by one.
Sender::Step Sender::waitForStart() {
  SerialLine& line = session_.line();
  bool cancel = false;
  int retries = 0;
  TenSecondCycle cycle(session_.platform.clock());
  for (;;) {
    if (line.pendingCount() > 0) {
      const char byte = line.receiveBytes(1)[0];
      if (byte == kNak) return Step::Send;
      if (byte == kCan) return Step::ReceiverCancelled;
      continue;
    }
    if (cancel || pollCancelKey(session_)) return Step::Cancel;
    if (cycle.over()) {
      if (retries < kQuietRetries) {
        cycle.restart();
        ++retries;
      } else {
        cancel = true;
        continue;
      }
    }
    idleUntil(session_, cycle.nextLook());
  }
}

Sender::Step Sender::sendBlock() {
  current_ = prepared_;
  currentNumber_ = preparedNumber_;
  print(session_, "Sending Block #" + numberText(currentNumber_));
  send(current_);
  // The next block is read while the receiver checks this one.
  if (bytesRead_ < length_) {
    prepareBlock();
  } else {
    lastBlockSent_ = true;
  }
  return Step::AwaitAnswer;
}

Sender::Step Sender::awaitAnswer() {
  SerialLine& line = session_.line();
  int retries = 0;
  TenSecondCycle cycle(session_.platform.clock());
  for (;;) {
    if (std::size_t n = line.pendingCount()) {
      const Bytes batch = line.receiveBytes(n);
      if (batch.size() == 1 && (batch[0] == kAck || batch[0] == kNak || batch[0] == kCan)) return answered(batch);
      continue;  // anything else is no answer
    }
    if (pollCancelKey(session_)) return Step::Cancel;
    if (cycle.over()) {
      if (retries >= kQuietRetries) return Step::Cancel;
      cycle.restart();
      ++retries;
      return endMarkerSent_ ? Step::EndMarker : Step::Resend;
    }
    idleUntil(session_, cycle.nextLook());
  }
}

Sender::Step Sender::answered(ByteView batch) {
  switch (batch[0]) {
    case kAck:
      errors_ = 0;
      printLine(session_, "- verified ");
      if (!lastBlockSent_) return Step::Send;
      return endMarkerSent_ ? Step::Finished : Step::EndMarker;
    case kNak:
      if (++errors_ > kErrorLimit) return Step::Cancel;
      return endMarkerSent_ ? Step::EndMarker : Step::Resend;
    default:
      return Step::ReceiverCancelled;
  }
}

Sender::Step Sender::resend() {
  if (++errors_ > kErrorLimit) return Step::Cancel;
  printLine(session_);
  print(session_, "***Re-sending block...");
  send(current_);
  return Step::AwaitAnswer;
}

Sender::Step Sender::endMarker() {
  send(Bytes(1, kEot));
  print(session_, "***Sending End Marker ");
  endMarkerSent_ = true;
  return Step::AwaitAnswer;
}

}  // namespace

XmodemSendEnd sendXmodem(Session& session) {
  try {
    return Sender(session).run();
  } catch (const Failure& failure) {
    throw Resume{handleFailure(session, failure, FailureSite::XmodemTransmit)};
  }
}

XmodemSendEnd cancelXmodemSend(Session& session) {
  printLine(session);
  printLine(session, "***Cancelled by Transmitter");
  try {
    session.line().sendBytes(Bytes(1, kCan));
  } catch (const Failure& failure) {
    // The transfer is over either way: a line that cannot take the CAN must not bring
    // the terminal loop back here again.
    const ResumePoint point = handleFailure(session, failure, FailureSite::XmodemTransmit);
    if (point != ResumePoint::TerminalLoop) throw Resume{point};
  }
  return XmodemSendEnd::Stopped;
}

}  // namespace corvane
