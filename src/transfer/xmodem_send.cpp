#include "transfer/xmodem_send.h"

#include <algorithm>

#include "transfer/ten_second_cycle.h"
#include "transfer/transfer_files.h"
#include "transfer/xmodem_block.h"

namespace corvane {

namespace {

using namespace xmodem;
using Kind = TransferEvent::Kind;

// The transfer is given up at the first error count above this.
constexpr int kErrorLimit = 12;
constexpr int kQuietRetries = 9;
constexpr long kBlockData = static_cast<long>(kDataSize);

class Sender final : public TransferProtocol {
 public:
  // `crcAllowed`: a 'C' starts the transfer with CRC blocks; `oneK`: with CRC, 1024-byte
  // blocks while the file has as much left.
  Sender(ProtocolHost& host, FileSource& source, bool crcAllowed, bool oneK)
      : host_(host), source_(source), crcAllowed_(crcAllowed), oneK_(oneK) {}

  void start(TransferTime at) override;
  void receive(ByteView bytes, TransferTime at) override;
  void tick(TransferTime at) override;
  std::optional<Micros> deadline() const override {
    if (state_ == State::Over) return std::nullopt;
    return deadline_;
  }
  // Before the start each byte is a step of its own: what follows a NAK is the answer
  // to the first block, and what follows a CAN stays on the line.
  std::size_t readLimit() const override { return state_ == State::StartWait ? 1 : kAll; }
  void cancel(TransferTime at) override;
  bool finished() const override { return state_ == State::Over; }

 private:
  enum class State { StartWait, AwaitAnswer, Over };

  void prepareBlock();
  void sendBlock(TransferTime at);
  void awaitAnswer(TransferTime at);
  void answered(char answer, TransferTime at);
  void resend(TransferTime at);
  void endMarker(TransferTime at);
  void receiverCancelled();

  void send(char byte) { host_.send(ByteView(&byte, 1)); }
  void report(Kind kind, long number = 0) { host_.report({.kind = kind, .number = number}); }

  ProtocolHost& host_;
  FileSource& source_;
  const bool crcAllowed_, oneK_;
  bool crc_ = false;
  long acknowledged_ = 0;  // bytes of the file taken
  long currentEnd_ = 0, preparedEnd_ = 0;  // where the block's data ends in the file
  State state_ = State::StartWait;
  Micros deadline_ = 0;  // the next look at the period
  TenSecondCycle cycle_;
  int retries_ = 0;
  bool cancelling_ = false;  // the start wait gives up at its next quiet look
  CancelWatch cancel_;       // over the answers
  long length_ = 0;
  long blockCounter_ = 0;
  long bytesRead_ = 0;
  Bytes prepared_, current_;
  long preparedNumber_ = 0, currentNumber_ = 0;
  int errors_ = 0;
  bool lastBlockSent_ = false;
  bool endMarkerSent_ = false;
};

void Sender::start(TransferTime at) {
  const std::optional<FileFacts> file = source_.next();
  length_ = file ? file->size.value_or(0) : 0;
  prepareBlock();
  host_.report({.kind = Kind::FileBegins, .text = file ? file->name : Bytes(), .size = length_});
  report(Kind::Holding);
  host_.discardWaiting();
  cancelling_ = false;
  retries_ = 0;
  cycle_.restart(at);
  state_ = State::StartWait;
  deadline_ = cycle_.nextLook(at);
}

// Only NAK starts the transfer; other bytes are dropped one by one. Waiting for an
// answer, anything but a lone ACK, NAK or CAN is no answer, but two CANs in a row, in
// one batch or across two, are the receiver's cancel.
void Sender::receive(ByteView bytes, TransferTime at) {
  switch (state_) {
    case State::StartWait:
      for (const char byte : bytes) {
        if (byte == kNak) return sendBlock(at);
        if (byte == kCrcStart && crcAllowed_) {
          // The first block was made for the checksum: made again.
          crc_ = true;
          blockCounter_ = bytesRead_ = 0;
          prepareBlock();
          return sendBlock(at);
        }
        if (byte == kCan) return receiverCancelled();
      }
      break;
    case State::AwaitAnswer:
      cancel_.feed(bytes);
      if (cancel_.pairSeen()) return receiverCancelled();
      if (bytes.size() == 1 && (bytes[0] == kAck || bytes[0] == kNak || bytes[0] == kCan)) answered(bytes[0], at);
      break;
    case State::Over:
      break;
  }
}

// Each quiet look: the cancel keys, then the period. Waiting for the start, 10 quiet
// periods give up; waiting for an answer, each quiet period sends again.
void Sender::tick(TransferTime at) {
  switch (state_) {
    case State::StartWait:
      if (cancelling_ || host_.cancelPressed()) return cancel(at);
      if (cycle_.over(at)) {
        if (retries_ >= kQuietRetries) {
          cancelling_ = true;  // after one more look at the line
          deadline_ = at.now;
          return;
        }
        cycle_.restart(at);
        ++retries_;
      }
      deadline_ = cycle_.nextLook(at);
      break;
    case State::AwaitAnswer:
      if (host_.cancelPressed()) return cancel(at);
      if (cycle_.over(at)) {
        if (retries_ >= kQuietRetries) return cancel(at);
        cycle_.restart(at);
        ++retries_;
        return endMarkerSent_ ? endMarker(at) : resend(at);
      }
      deadline_ = cycle_.nextLook(at);
      break;
    case State::Over:
      break;
  }
}

// The file's last block keeps only what the file still holds, filled up with NULs.
void Sender::prepareBlock() {
  ++blockCounter_;
  const long from = bytesRead_;
  const long size = crc_ && oneK_ && length_ - from >= static_cast<long>(kLongDataSize) ? static_cast<long>(kLongDataSize) : kBlockData;
  bytesRead_ += size;
  const long kept = std::min(size, length_ - from);
  Bytes data;
  if (kept > 0) data = source_.read(from, static_cast<std::size_t>(kept));
  prepared_ = makeBlock(blockCounter_, data, static_cast<std::size_t>(size), crc_);
  preparedNumber_ = blockCounter_;
  preparedEnd_ = from + std::max(0L, kept);
}

void Sender::sendBlock(TransferTime at) {
  current_ = prepared_;
  currentNumber_ = preparedNumber_;
  currentEnd_ = preparedEnd_;
  report(Kind::BlockSending, currentNumber_);
  host_.send(current_);
  // The next block is read while the receiver checks this one.
  if (bytesRead_ < length_) {
    prepareBlock();
  } else {
    lastBlockSent_ = true;
  }
  awaitAnswer(at);
}

void Sender::awaitAnswer(TransferTime at) {
  state_ = State::AwaitAnswer;
  retries_ = 0;
  cycle_.restart(at);
  deadline_ = cycle_.nextLook(at);
}

void Sender::answered(char answer, TransferTime at) {
  switch (answer) {
    case kAck:
      errors_ = 0;
      report(Kind::Acknowledged, currentNumber_);
      if (!endMarkerSent_ && currentEnd_ > acknowledged_) {
        acknowledged_ = currentEnd_;
        host_.report({.kind = Kind::Progress, .size = length_, .bytesDone = acknowledged_});
      }
      if (!lastBlockSent_) return sendBlock(at);
      if (!endMarkerSent_) return endMarker(at);
      state_ = State::Over;
      report(Kind::FileEnds);
      return;
    case kNak:
      if (++errors_ > kErrorLimit) return cancel(at);
      return endMarkerSent_ ? endMarker(at) : resend(at);
    default:
      return receiverCancelled();
  }
}

void Sender::resend(TransferTime at) {
  if (++errors_ > kErrorLimit) return cancel(at);
  report(Kind::Resending, currentNumber_);
  host_.send(current_);
  awaitAnswer(at);
}

void Sender::endMarker(TransferTime at) {
  send(kEot);
  report(Kind::EndSending);
  endMarkerSent_ = true;
  awaitAnswer(at);
}

void Sender::receiverCancelled() {
  state_ = State::Over;
  host_.report({.kind = Kind::Cancelled, .byPeer = true});
}

// Also a send that never started: the terminal loop gives up one that a failure broke off.
void Sender::cancel(TransferTime) {
  state_ = State::Over;
  host_.report({.kind = Kind::Cancelled, .byPeer = false});
  send(kCan);
}

}  // namespace

std::unique_ptr<TransferProtocol> makeXmodemSender(ProtocolHost& host, FileSource& source, long) {
  return std::make_unique<Sender>(host, source, false, false);
}

std::unique_ptr<TransferProtocol> makeXmodemCrcSender(ProtocolHost& host, FileSource& source, long) {
  return std::make_unique<Sender>(host, source, true, false);
}

std::unique_ptr<TransferProtocol> makeXmodem1kSender(ProtocolHost& host, FileSource& source, long) {
  return std::make_unique<Sender>(host, source, true, true);
}

}  // namespace corvane
