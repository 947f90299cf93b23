#include "transfer/xmodem_receive.h"

#include <algorithm>
#include <optional>

#include "session/error_handler.h"
#include "session/screen_text.h"
#include "transfer/xmodem_block.h"
#include "transfer/xmodem_line.h"

namespace corvane {

namespace {

using namespace xmodem;

// The buffer is judged once it holds more than this, or the line has been quiet.
constexpr std::size_t kCollectUpTo = kBlockSize - 1;
constexpr int kErrorLimit = 12;
constexpr int kStartRetries = 9;

// A lone EOT or CAN is taken once the line has stayed quiet this many character times
// (and at least kSettleAtLeast): a block whose first byte was spoilt into one of them
// would have gone on arriving by then, and the sender is waiting for the answer.
constexpr long kSettleCharacters = 30;
constexpr Micros kSettleAtLeast = 100'000;
// A line that never falls quiet after a bad block is answered all the same after this.
constexpr Micros kPurgeAtMost = 3'000'000;

Micros settleTime(const Session& session) {
  return std::max(kSettleAtLeast, kSettleCharacters * 10 * 1'000'000 / session.state.commParams.speedOrSlowest());
}

class Receiver {
 public:
  explicit Receiver(Session& session) : session_(session), settle_(settleTime(session)) {}
  void run();

 private:
  enum class Step { HoldForStart, WaitForStart, Collect, Judge, BadBlock, NextBlock, End, SenderCancelled,
                    ReceiverCancels, Over };

  Step holdForStart();
  Step waitForStart();
  Step collect();
  Step judge();
  Step judgeBlock(ByteView block);
  Step acceptBlock(ByteView data);
  Step badBlock();
  Step nextBlock();
  Step receiverCancels();
  std::optional<Bytes> waitBlockStart();
  Step afterFailure(const Failure& failure);

  void send(char byte) { session_.line().sendBytes(Bytes(1, byte)); }
  void sendAsLine(char byte) { session_.line().sendLine(Bytes(1, byte)); }
  void numbered(ByteView text) { printLine(session_, Bytes(text) + numberText(record_)); }

  Session& session_;
  const Micros settle_;
  Bytes buffer_;
  int expected_ = 1;
  long record_ = 1;
  int errors_ = 0;
  bool ending_ = false;  // the reception is being ended: a failure now only ends it
};

void Receiver::run() {
  printLine(session_, "===RECEIVE FILE WITH XMODEM===");
  printLine(session_);
  Step step = Step::HoldForStart;
  while (step != Step::Over) {
    try {
      switch (step) {
        case Step::HoldForStart: step = holdForStart(); break;
        case Step::WaitForStart: step = waitForStart(); break;
        case Step::Collect: step = collect(); break;
        case Step::Judge: step = judge(); break;
        case Step::BadBlock: step = badBlock(); break;
        case Step::NextBlock: step = nextBlock(); break;
        case Step::End:
          ending_ = true;
          printLine(session_, "***End of File - verified");
          send(kAck);
          step = Step::Over;
          break;
        case Step::SenderCancelled:
          printLine(session_, "***Cancelled by Transmitter");
          step = Step::Over;
          break;
        case Step::ReceiverCancels: step = receiverCancels(); break;
        case Step::Over: break;
      }
    } catch (const Failure& failure) {
      step = afterFailure(failure);
    }
  }
}

// A fault on the line goes on with the wait for a block (what the buffer holds stays);
// a full disk cancels from this side, so that the sender stops too. Anything that
// sends the program back to the terminal ends the reception, so the capture is ended
// rather than left half open.
Receiver::Step Receiver::afterFailure(const Failure& failure) {
  const ResumePoint point = handleFailure(session_, failure, FailureSite::XmodemReceive);
  switch (point) {
    case ResumePoint::XmodemReceiveGoesOn:
      return ending_ ? Step::Over : Step::WaitForStart;
    case ResumePoint::XmodemReceiveCancel:
      return ending_ ? Step::Over : Step::ReceiverCancels;
    case ResumePoint::TerminalLoop:
      return Step::Over;
    default:
      throw Resume{point};
  }
}

Receiver::Step Receiver::holdForStart() {
  printLine(session_, "***Holding for Start...");
  purgeLine(session_);
  send(kNak);
  return Step::WaitForStart;
}

Receiver::Step Receiver::waitForStart() {
  std::optional<Bytes> batch = waitBlockStart();
  if (!batch) return Step::ReceiverCancels;
  buffer_ += *batch;
  return buffer_.size() > kCollectUpTo ? Step::Judge : Step::Collect;
}

// One NAK about every 10 seconds while nothing usable arrives; after the tenth period
// and one more read the reception is given up.
std::optional<Bytes> Receiver::waitBlockStart() {
  bool cancel = false;
  int retries = 0;
  TenSecondCycle cycle(session_.platform.clock());
  for (;;) {
    Bytes batch = readBatch(session_);
    if (pollCancelKey(session_)) cancel = true;
    if (cancel) return std::nullopt;
    if (!batch.empty() && (batch[0] == kSoh || batch[0] == kEot || batch[0] == kCan)) return batch;
    purgeLine(session_);
    send(kNak);
    // Nothing is looked at meanwhile: what arrives waits for the next read.
    while (!cycle.over()) idleUntil(session_, cycle.nextLook());
    if (retries < kStartRetries) {
      cycle.restart();
      ++retries;
    } else {
      cancel = true;
    }
  }
}

Receiver::Step Receiver::collect() {
  for (;;) {
    const bool lone = buffer_.size() == 1 && (buffer_[0] == kEot || buffer_[0] == kCan);
    Bytes batch = lone ? readBatch(session_, settle_) : readBatch(session_);
    if (batch.empty()) return Step::Judge;
    buffer_ += batch;
    if (buffer_.size() > kCollectUpTo) return Step::Judge;
  }
}

Receiver::Step Receiver::judge() {
  if (buffer_.size() == kBlockSize) return judgeBlock(buffer_);
  // The SOH was lost: the block number comes first.
  if (buffer_.size() == kBlockSize - 1) return judgeBlock(Bytes(1, kSoh) + buffer_);
  if (buffer_.size() > kBlockSize) {
    numbered("**Long  Block in #");
    return Step::BadBlock;
  }
  if (buffer_ == Bytes(1, kEot)) return Step::End;
  if (buffer_ == Bytes(1, kCan)) return Step::SenderCancelled;
  if (buffer_.empty()) {
    printLine(session_, "***Timeout");
    purgeLine(session_);
    sendAsLine(kNak);
    return Step::WaitForStart;
  }
  numbered("**Short Block in #");
  return Step::BadBlock;
}

Receiver::Step Receiver::judgeBlock(ByteView block) {
  const auto soh = static_cast<std::uint8_t>(block[0]);
  const auto number = static_cast<std::uint8_t>(block[1]);
  const auto complement = static_cast<std::uint8_t>(block[2]);
  if ((soh & number & complement) != 0) {
    printLine(session_, "**Error in SOH");
    buffer_.clear();
    sendAsLine(kNak);
    return Step::WaitForStart;
  }
  // A repeat must carry its complement too: a spoilt number alone that happens to
  // name the last block would otherwise have the new block acknowledged and lost.
  if (number == ((expected_ + 255) & 0xFF) && complement == (number ^ 0xFF)) {
    printLine(session_, "**Requesting Next Block");
    sendAsLine(kAck);
    buffer_.clear();
    return Step::HoldForStart;
  }
  if (number != expected_) {
    numbered("**Block # Error in #");
    return Step::BadBlock;
  }
  if (complement != (expected_ ^ 0xFF)) {
    numbered("**Complement Error in #");
    return Step::BadBlock;
  }
  const ByteView data = block.substr(3, kDataSize);
  if (checksum(data) != static_cast<std::uint8_t>(block[kBlockSize - 1])) {
    numbered("**Checksum Error in #");
    return Step::BadBlock;
  }
  return acceptBlock(data);
}

Receiver::Step Receiver::acceptBlock(ByteView data) {
  print(session_, "Received Block #" + numberText(record_));
  expected_ = (expected_ + 1) & 0xFF;
  // A failure here leaves the buffer as it was; the reception goes on without it.
  Bytes record(data);
  buffer_.clear();
  session_.captureSlot->writeRecord(record_, record);
  ++record_;
  send(kAck);
  printLine(session_, "- verified");
  errors_ = 0;
  return Step::NextBlock;
}

Receiver::Step Receiver::badBlock() {
  // What is left of the bad block goes first, what has come and what is still on its
  // way: the line is read until it has been quiet for the settle time. A byte of it
  // kept would stand before the resent block and spoil every later one the same way.
  const Micros giveUp = session_.platform.clock().now() + kPurgeAtMost;
  while (!readBatch(session_, settle_).empty() && session_.platform.clock().now() < giveUp) {
  }
  send(kNak);
  if (++errors_ >= kErrorLimit) return Step::ReceiverCancels;
  return Step::NextBlock;
}

Receiver::Step Receiver::nextBlock() {
  buffer_.clear();
  if (pollCancelKey(session_)) return Step::ReceiverCancels;
  return Step::Collect;
}

Receiver::Step Receiver::receiverCancels() {
  ending_ = true;
  printLine(session_, "***Cancelled by Receiver");
  send(kCan);
  purgeLine(session_);
  return Step::Over;
}

}  // namespace

void receiveXmodem(Session& session) { Receiver(session).run(); }

}  // namespace corvane
