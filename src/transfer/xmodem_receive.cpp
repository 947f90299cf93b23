#include "transfer/xmodem_receive.h"

#include <algorithm>

#include "transfer/ten_second_cycle.h"
#include "transfer/transfer_files.h"
#include "transfer/xmodem_block.h"

namespace corvane {

namespace {

using namespace xmodem;
using Kind = TransferEvent::Kind;

// How long a read waits for its first byte: 72 clock ticks, about 4 seconds.
constexpr Micros kBatchWait = ticksToMicros(72);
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

Micros settleTime(long lineSpeed) {
  return std::max(kSettleAtLeast, kSettleCharacters * 10 * 1'000'000 / lineSpeed);
}

class Receiver final : public TransferProtocol {
 public:
  Receiver(ProtocolHost& host, FileSink& sink, long lineSpeed)
      : host_(host), sink_(sink), settle_(settleTime(lineSpeed)) {}

  void start(TransferTime at) override {
    sink_.begin({}, std::nullopt);
    holdForStart(at);
  }
  void receive(ByteView bytes, TransferTime at) override;
  void tick(TransferTime at) override;
  std::optional<Micros> deadline() const override {
    if (state_ == State::Over) return std::nullopt;
    return deadline_;
  }
  std::size_t readLimit() const override { return state_ == State::Pausing ? 0 : kAll; }
  // A full disk: cancelled from this side, so that the sender stops too.
  void cancel(TransferTime) override { receiverCancels(); }
  // A fault on the line: the wait for a block again; what the buffer held stays in it.
  void resume(TransferTime at) override { waitForStart(at); }
  bool finished() const override { return state_ == State::Over; }

 private:
  // What the receiver waits for: a batch that may start a block (StartWait), the end of
  // the period after a NAK, reading nothing meanwhile (Pausing), the rest of a block
  // (Collecting), the line to fall quiet after a bad block (Purging).
  enum class State { StartWait, Pausing, Collecting, Purging, Over };

  void read(State state, TransferTime at, Micros longest) {
    state_ = state;
    deadline_ = at.now + longest;
  }
  void holdForStart(TransferTime at);
  void waitForStart(TransferTime at);
  void startBatch(ByteView batch, TransferTime at);
  void pause(TransferTime at);
  void collect(TransferTime at);
  void judge(TransferTime at);
  void judgeBlock(ByteView block, TransferTime at);
  void accept(ByteView data, TransferTime at);
  void refuse(BlockFault fault, TransferTime at);
  void nakBadBlock(TransferTime at);
  void nextBlock(TransferTime at);
  void end();
  void receiverCancels();

  void send(char byte) { host_.send(ByteView(&byte, 1)); }
  void sendAsLine(char byte) {
    send(byte);
    send('\r');
  }
  void report(Kind kind, long number = 0) { host_.report({.kind = kind, .number = number}); }

  ProtocolHost& host_;
  FileSink& sink_;
  const Micros settle_;
  State state_ = State::StartWait;
  Micros deadline_ = 0;  // the read's time limit, or the next look at the period
  Micros giveUp_ = 0;    // Purging: the NAK goes then, quiet line or not
  TenSecondCycle cycle_;
  int retries_ = 0;
  bool cancelling_ = false;  // the start wait gives up at its next read
  Bytes buffer_;
  int expected_ = 1;
  long record_ = 1;  // the verified blocks so far, plus one
  int errors_ = 0;   // bad blocks since the last good one
};

void Receiver::receive(ByteView bytes, TransferTime at) {
  switch (state_) {
    case State::StartWait:
      startBatch(bytes, at);
      break;
    case State::Collecting:
      buffer_.append(bytes);
      if (buffer_.size() > kCollectUpTo) {
        judge(at);
      } else {
        collect(at);
      }
      break;
    case State::Purging:
      // What is left of the bad block goes first, what has come and what is still on
      // its way: a byte of it kept would stand before the resent block and spoil every
      // later one the same way.
      if (at.now < giveUp_) {
        read(State::Purging, at, settle_);
      } else {
        nakBadBlock(at);
      }
      break;
    case State::Pausing:
    case State::Over:
      break;
  }
}

void Receiver::tick(TransferTime at) {
  switch (state_) {
    case State::StartWait:
      if (at.now >= deadline_) startBatch({}, at);
      break;
    case State::Pausing:
      pause(at);
      break;
    case State::Collecting:
      if (at.now >= deadline_) judge(at);
      break;
    case State::Purging:
      if (at.now >= deadline_) nakBadBlock(at);
      break;
    case State::Over:
      break;
  }
}

void Receiver::holdForStart(TransferTime at) {
  report(Kind::Holding);
  host_.discardWaiting();
  send(kNak);
  waitForStart(at);
}

// One NAK about every 10 seconds while nothing usable arrives; after the tenth period
// and one more read the reception is given up.
void Receiver::waitForStart(TransferTime at) {
  cancelling_ = false;
  retries_ = 0;
  cycle_.restart(at);
  read(State::StartWait, at, kBatchWait);
}

void Receiver::startBatch(ByteView batch, TransferTime at) {
  if (host_.cancelPressed()) cancelling_ = true;
  if (cancelling_) {
    receiverCancels();
    return;
  }
  if (!batch.empty() && (batch[0] == kSoh || batch[0] == kEot || batch[0] == kCan)) {
    buffer_.append(batch);
    if (buffer_.size() > kCollectUpTo) {
      judge(at);
    } else {
      collect(at);
    }
    return;
  }
  host_.discardWaiting();
  send(kNak);
  state_ = State::Pausing;
  pause(at);
}

// Nothing is read meanwhile: what arrives waits for the next read.
void Receiver::pause(TransferTime at) {
  if (!cycle_.over(at)) {
    deadline_ = cycle_.nextLook(at);
    return;
  }
  if (retries_ < kStartRetries) {
    cycle_.restart(at);
    ++retries_;
  } else {
    cancelling_ = true;
  }
  read(State::StartWait, at, kBatchWait);
}

void Receiver::collect(TransferTime at) {
  const bool lone = buffer_.size() == 1 && (buffer_[0] == kEot || buffer_[0] == kCan);
  read(State::Collecting, at, lone ? settle_ : kBatchWait);
}

void Receiver::judge(TransferTime at) {
  if (buffer_.size() == kBlockSize) return judgeBlock(buffer_, at);
  // The SOH was lost: the block number comes first.
  if (buffer_.size() == kBlockSize - 1) return judgeBlock(Bytes(1, kSoh) + buffer_, at);
  if (buffer_.size() > kBlockSize) return refuse(BlockFault::Long, at);
  if (buffer_ == Bytes(1, kEot)) return end();
  if (buffer_ == Bytes(1, kCan)) {
    state_ = State::Over;
    host_.report({.kind = Kind::Cancelled, .byPeer = true});
    return;
  }
  if (buffer_.empty()) {
    report(Kind::Timeout);
    host_.discardWaiting();
    sendAsLine(kNak);
    return waitForStart(at);
  }
  refuse(BlockFault::Short, at);
}

void Receiver::judgeBlock(ByteView block, TransferTime at) {
  const auto soh = static_cast<std::uint8_t>(block[0]);
  const auto number = static_cast<std::uint8_t>(block[1]);
  const auto complement = static_cast<std::uint8_t>(block[2]);
  if ((soh & number & complement) != 0) {
    host_.report({.kind = Kind::BlockRefused, .number = record_, .fault = BlockFault::Header});
    buffer_.clear();
    sendAsLine(kNak);
    return waitForStart(at);
  }
  // A repeat must carry its complement too: a spoilt number alone that happens to
  // name the last block would otherwise have the new block acknowledged and lost.
  if (number == ((expected_ + 255) & 0xFF) && complement == (number ^ 0xFF)) {
    report(Kind::BlockRepeated);
    sendAsLine(kAck);
    buffer_.clear();
    return holdForStart(at);
  }
  if (number != expected_) return refuse(BlockFault::Number, at);
  if (complement != (expected_ ^ 0xFF)) return refuse(BlockFault::Complement, at);
  const ByteView data = block.substr(3, kDataSize);
  if (checksum(data) != static_cast<std::uint8_t>(block[kBlockSize - 1])) return refuse(BlockFault::Checksum, at);
  accept(data, at);
}

void Receiver::accept(ByteView data, TransferTime at) {
  report(Kind::BlockAccepted, record_);
  expected_ = (expected_ + 1) & 0xFF;
  // A failure here leaves the buffer as it was; the reception goes on without it.
  const Bytes block(data);
  buffer_.clear();
  sink_.write(block);
  ++record_;
  send(kAck);
  report(Kind::Acknowledged, record_ - 1);
  errors_ = 0;
  nextBlock(at);
}

// The line is read until it has been quiet for the settle time (or for kPurgeAtMost
// at most), then the NAK.
void Receiver::refuse(BlockFault fault, TransferTime at) {
  host_.report({.kind = Kind::BlockRefused, .number = record_, .fault = fault});
  giveUp_ = at.now + kPurgeAtMost;
  read(State::Purging, at, settle_);
}

void Receiver::nakBadBlock(TransferTime at) {
  send(kNak);
  if (++errors_ >= kErrorLimit) return receiverCancels();
  nextBlock(at);
}

void Receiver::nextBlock(TransferTime at) {
  buffer_.clear();
  if (host_.cancelPressed()) return receiverCancels();
  collect(at);
}

void Receiver::end() {
  state_ = State::Over;
  sink_.end();
  report(Kind::FileEnds);
  send(kAck);
}

void Receiver::receiverCancels() {
  state_ = State::Over;
  host_.report({.kind = Kind::Cancelled, .byPeer = false});
  send(kCan);
  host_.discardWaiting();
}

}  // namespace

std::unique_ptr<TransferProtocol> makeXmodemReceiver(ProtocolHost& host, FileSink& sink, long lineSpeed) {
  return std::make_unique<Receiver>(host, sink, lineSpeed);
}

}  // namespace corvane
