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
// Asking for CRC blocks with 'C' falls back to the checksum's NAK after this many.
constexpr int kCrcAsks = 3;
constexpr int kErrorLimit = 12;
constexpr int kStartRetries = 9;

// A lone EOT or CAN is taken once the line has stayed quiet this many character times
// (and at least kSettleAtLeast): a block whose first byte was spoilt into one of them
// would have gone on arriving by then, and the sender is waiting for the answer.
constexpr long kSettleCharacters = 30;
constexpr Micros kSettleAtLeast = 100'000;
// A line that never falls quiet after a bad block is answered all the same after this;
// a sender's cancel that never falls quiet is taken after this.
constexpr Micros kPurgeAtMost = 3'000'000;
// During the period after a NAK what arrives is held, up to this, for the next read:
// a cancel among it is seen at once.
constexpr std::size_t kHoldAtMost = 4096;

Micros settleTime(long lineSpeed) {
  return std::max(kSettleAtLeast, kSettleCharacters * 10 * 1'000'000 / lineSpeed);
}

class Receiver final : public TransferProtocol {
 public:
  Receiver(ProtocolHost& host, FileSink& sink, long lineSpeed, bool crc)
      : host_(host), sink_(sink), settle_(settleTime(lineSpeed)), takesLong_(crc), crc_(crc) {}

  void start(TransferTime at) override {
    sink_.begin(FileFacts{}, false);
    holdForStart(at);
  }
  void receive(ByteView bytes, TransferTime at) override;
  void tick(TransferTime at) override;
  std::optional<Micros> deadline() const override {
    if (state_ == State::Over) return std::nullopt;
    return deadline_;
  }
  std::size_t readLimit() const override { return state_ == State::Pausing ? kHoldAtMost - held_.size() : kAll; }
  // A full disk: cancelled from this side, so that the sender stops too.
  void cancel(TransferTime) override { receiverCancels(); }
  // A fault on the line: the wait for a block again; what the buffer held stays in it.
  void resume(TransferTime at) override { waitForStart(at); }
  bool finished() const override { return state_ == State::Over; }

 private:
  // What the receiver waits for: a batch that may start a block (StartWait), the end of
  // the period after a NAK, holding what arrives for the read after it (Pausing), the
  // rest of a block (Collecting), the line to fall quiet after a bad block (Purging) or
  // after the sender's cancel (CancelSettling).
  enum class State { StartWait, Pausing, Collecting, Purging, CancelSettling, Over };

  void read(State state, TransferTime at, Micros longest) {
    state_ = state;
    deadline_ = at.now + longest;
  }
  void holdForStart(TransferTime at);
  void waitForStart(TransferTime at);
  void startBatch(ByteView batch, TransferTime at);
  void pause(TransferTime at);
  void hold(ByteView bytes, TransferTime at);
  void collected(ByteView bytes, TransferTime at);
  void considerBuffer(TransferTime at);
  void collect(TransferTime at);
  void settleCancel(TransferTime at);
  void cancelSettled(TransferTime at);
  void judge(TransferTime at);
  void judgeBlock(ByteView block, TransferTime at);
  void accept(ByteView data, TransferTime at);
  void refuse(BlockFault fault, TransferTime at);
  void nakBadBlock(TransferTime at);
  void nextBlock(TransferTime at);
  void clearBuffer() {
    buffer_.clear();
    cancel_.reset();
  }
  void end();
  void senderCancelled();
  void receiverCancels();

  // The byte that asks for a block: 'C' for CRC blocks until a block came or the sender
  // left three unanswered, NAK after.
  char askByte() {
    if (crc_ && !started_ && ++crcAsks_ > kCrcAsks) crc_ = false;
    return crc_ && !started_ ? kCrcStart : kNak;
  }
  // The buffer is judged once it holds this much, or the line has been quiet.
  std::size_t expectedLength() const {
    const bool longBlock = takesLong_ && !buffer_.empty() && buffer_[0] == kStx;
    return blockLength(longBlock ? kStx : kSoh, crc_);
  }
  void send(char byte) { host_.send(ByteView(&byte, 1)); }
  void sendAsLine(char byte) {
    send(byte);
    send('\r');
  }
  void report(Kind kind, long number = 0) { host_.report({.kind = kind, .number = number}); }

  ProtocolHost& host_;
  FileSink& sink_;
  const Micros settle_;
  const bool takesLong_;  // 1024-byte blocks are taken
  bool crc_;              // blocks carry the CRC
  bool started_ = false;  // a block has come
  int crcAsks_ = 0;
  long bytesDone_ = 0;
  State state_ = State::StartWait;
  Micros deadline_ = 0;  // the read's time limit, or the next look at the period
  Micros giveUp_ = 0;    // Purging: the NAK goes then, quiet line or not; CancelSettling: the cancel is taken
  TenSecondCycle cycle_;
  int retries_ = 0;
  bool cancelling_ = false;  // the start wait gives up at its next read
  Bytes buffer_;
  CancelWatch cancel_;  // over the buffer and what was read away after it
  Bytes held_;          // Pausing: what arrived, for the read after the period
  CancelWatch heldCancel_;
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
    case State::CancelSettling:
      collected(bytes, at);
      break;
    case State::Purging:
      // What is left of the bad block goes first, what has come and what is still on
      // its way: a byte of it kept would stand before the resent block and spoil every
      // later one the same way.
      cancel_.feed(bytes);
      if (at.now < giveUp_) {
        read(State::Purging, at, settle_);
      } else {
        nakBadBlock(at);
      }
      break;
    case State::Pausing:
      hold(bytes, at);
      break;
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
    case State::CancelSettling:
      if (at.now >= deadline_) cancelSettled(at);
      break;
    case State::Over:
      break;
  }
}

void Receiver::holdForStart(TransferTime at) {
  report(Kind::Holding);
  host_.discardWaiting();
  send(askByte());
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
  CancelWatch watch = cancel_;
  watch.feed(batch);
  const bool opens = !batch.empty() && (batch[0] == kSoh || batch[0] == kEot || batch[0] == kCan ||
                                        (takesLong_ && batch[0] == kStx));
  if (watch.pairSeen() || opens) {
    collected(batch, at);
    return;
  }
  host_.discardWaiting();
  cancel_.reset();
  send(askByte());
  state_ = State::Pausing;
  pause(at);
}

// What arrives meanwhile is held for the read at the period's end, but for a cancel,
// which is taken at once.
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
  if (held_.empty()) return;
  const Bytes batch = std::move(held_);
  held_.clear();
  heldCancel_.reset();
  startBatch(batch, at);
}

void Receiver::hold(ByteView bytes, TransferTime at) {
  held_.append(bytes);
  heldCancel_.feed(bytes);
  if (!heldCancel_.pairSeen()) return;
  buffer_.append(held_);
  cancel_ = heldCancel_;
  held_.clear();
  heldCancel_.reset();
  considerBuffer(at);
}

void Receiver::collected(ByteView bytes, TransferTime at) {
  buffer_.append(bytes);
  cancel_.feed(bytes);
  considerBuffer(at);
}

// While what has come ends in the sender's cancel the line must fall quiet before it is
// taken, as the CANs may be data of a block that more of it follows.
void Receiver::considerBuffer(TransferTime at) {
  if (cancel_.standing()) return settleCancel(at);
  if (buffer_.size() >= expectedLength()) return judge(at);
  collect(at);
}

void Receiver::settleCancel(TransferTime at) {
  if (state_ != State::CancelSettling) giveUp_ = at.now + kPurgeAtMost;
  state_ = State::CancelSettling;
  deadline_ = std::min(at.now + settle_, giveUp_);
}

// A block that ended in what looked like a cancel is a block all the same.
void Receiver::cancelSettled(TransferTime at) {
  if (wholeBlock(buffer_, crc_)) return judge(at);
  senderCancelled();
}

void Receiver::collect(TransferTime at) {
  const bool lone = buffer_.size() == 1 && (buffer_[0] == kEot || buffer_[0] == kCan);
  read(State::Collecting, at, lone ? settle_ : kBatchWait);
}

void Receiver::judge(TransferTime at) {
  // Two CANs in a row in what is no block: the sender's cancel, even with bytes after
  // it (lrzsz interrupted in the middle of a block lets the rest of it follow).
  if (cancel_.pairSeen() && !wholeBlock(buffer_, crc_)) return senderCancelled();
  if (buffer_.size() == expectedLength()) return judgeBlock(buffer_, at);
  // The SOH of a checksum block was lost: the block number comes first.
  if (!crc_ && buffer_.size() == kBlockSize - 1) return judgeBlock(Bytes(1, kSoh) + buffer_, at);
  if (buffer_.size() > expectedLength()) return refuse(BlockFault::Long, at);
  if (buffer_ == Bytes(1, kEot)) return end();
  if (buffer_ == Bytes(1, kCan)) return senderCancelled();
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
    clearBuffer();
    sendAsLine(kNak);
    return waitForStart(at);
  }
  // A repeat must carry its complement too: a spoilt number alone that happens to
  // name the last block would otherwise have the new block acknowledged and lost.
  if (number == ((expected_ + 255) & 0xFF) && complement == (number ^ 0xFF)) {
    report(Kind::BlockRepeated);
    sendAsLine(kAck);
    clearBuffer();
    return holdForStart(at);
  }
  if (number != expected_) return refuse(BlockFault::Number, at);
  if (complement != (expected_ ^ 0xFF)) return refuse(BlockFault::Complement, at);
  if (!checkAgrees(block, crc_)) return refuse(BlockFault::Checksum, at);
  started_ = true;
  accept(block.substr(3, block.size() - 3 - (crc_ ? 2 : 1)), at);
}

void Receiver::accept(ByteView data, TransferTime at) {
  report(Kind::BlockAccepted, record_);
  expected_ = (expected_ + 1) & 0xFF;
  // A failure here leaves the buffer as it was; the reception goes on without it.
  const Bytes block(data);
  clearBuffer();
  sink_.write(block);
  ++record_;
  send(kAck);
  report(Kind::Acknowledged, record_ - 1);
  bytesDone_ += static_cast<long>(block.size());
  host_.report({.kind = Kind::Progress, .bytesDone = bytesDone_});
  errors_ = 0;
  nextBlock(at);
}

// The line is read until it has been quiet for the settle time (or for kPurgeAtMost
// at most), then the NAK.
void Receiver::refuse(BlockFault fault, TransferTime at) {
  host_.report({.kind = Kind::BlockRefused, .number = record_, .fault = fault});
  // CANs in a whole block refused for its number are its data; only what follows counts.
  if (cancel_.pairSeen()) cancel_.reset();
  giveUp_ = at.now + kPurgeAtMost;
  read(State::Purging, at, settle_);
}

// What was read away after the bad block may have been the sender's cancel.
void Receiver::nakBadBlock(TransferTime at) {
  if (cancel_.pairSeen()) return senderCancelled();
  send(kNak);
  if (++errors_ >= kErrorLimit) return receiverCancels();
  nextBlock(at);
}

void Receiver::nextBlock(TransferTime at) {
  clearBuffer();
  if (host_.cancelPressed()) return receiverCancels();
  collect(at);
}

void Receiver::end() {
  state_ = State::Over;
  sink_.end();
  report(Kind::FileEnds);
  send(kAck);
}

void Receiver::senderCancelled() {
  state_ = State::Over;
  host_.report({.kind = Kind::Cancelled, .byPeer = true});
}

void Receiver::receiverCancels() {
  state_ = State::Over;
  host_.report({.kind = Kind::Cancelled, .byPeer = false});
  send(kCan);
  host_.discardWaiting();
}

}  // namespace

std::unique_ptr<TransferProtocol> makeXmodemReceiver(ProtocolHost& host, FileSink& sink, long lineSpeed) {
  return std::make_unique<Receiver>(host, sink, lineSpeed, false);
}

std::unique_ptr<TransferProtocol> makeXmodemCrcReceiver(ProtocolHost& host, FileSink& sink, long lineSpeed) {
  return std::make_unique<Receiver>(host, sink, lineSpeed, true);
}

}  // namespace corvane
