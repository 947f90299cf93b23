#include <algorithm>

#include "transfer/transfer_files.h"
#include "transfer/xmodem_block.h"
#include "transfer/ymodem.h"
#include "transfer/ymodem_header.h"

namespace corvane {

namespace {

using namespace xmodem;
using Kind = TransferEvent::Kind;

constexpr Micros kAskEvery = 5'000'000;   // 'C' (or 'G') again while no block 0 comes
constexpr int kAskLimit = 12;             // then the reception is given up
constexpr Micros kBlockWait = 10'000'000; // for the next block or the EOT
// The rest of a block begun, and the quiet after a bad one before it is asked again.
constexpr Micros kQuiet = 1'000'000;
// A line that never falls quiet after a bad block is answered all the same after this.
constexpr Micros kPurgeAtMost = 3'000'000;
constexpr int kErrorLimit = 10;

// Eight CANs, and as many backspaces to rub them out on a terminal.
const Bytes kCancelBytes = Bytes(8, kCan) + Bytes(8, '\b');

class Receiver final : public TransferProtocol {
 public:
  Receiver(ProtocolHost& host, FileSink& sink, bool stream) : host_(host), sink_(sink), stream_(stream) {}

  void start(TransferTime at) override {
    host_.report({.kind = Kind::Holding});
    host_.discardWaiting();
    askForHeader(at);
  }
  void receive(ByteView bytes, TransferTime at) override;
  void tick(TransferTime at) override;
  std::optional<Micros> deadline() const override {
    if (state_ == State::Over) return std::nullopt;
    return deadline_;
  }
  void cancel(TransferTime) override {
    host_.send(kCancelBytes);
    host_.discardWaiting();
    over();
    host_.report({.kind = Kind::Cancelled, .byPeer = false});
  }
  // A fault on the line: the block under way is asked for again.
  void resume(TransferTime at) override {
    if (state_ != State::Over) bad(at);
  }
  bool finished() const override { return state_ == State::Over; }

 private:
  // What comes is gathered into blocks (Waiting), or dropped until the line falls quiet
  // after a bad block (Purging).
  enum class State { Waiting, Purging, Over };
  enum class Phase { Header, Data };

  void process(TransferTime at);
  void block(ByteView bytes, TransferTime at);
  void header(ByteView data, TransferTime at);
  void data(ByteView data);
  void endOfFile(TransferTime at);
  // `bytes`: the bad block, looked at for a cancel with what follows it.
  void bad(TransferTime at, ByteView bytes = {});
  void timedOut(TransferTime at);
  void askForHeader(TransferTime at) {
    asks_ = 0;
    ask(at);
  }
  void ask(TransferTime at) {
    send(stream_ ? kStreamStart : kCrcStart);
    wait(at, phase_ == Phase::Header ? kAskEvery : kBlockWait);
  }
  void wait(TransferTime at, Micros longest) {
    state_ = State::Waiting;
    deadline_ = at.now + longest;
  }
  void fail(Bytes why) {
    host_.send(kCancelBytes);
    over();
    host_.report({.kind = Kind::Failed, .text = std::move(why)});
  }
  void over() {
    if (phase_ == Phase::Data) sink_.abandon();
    state_ = State::Over;
  }
  void send(char byte) { host_.send(ByteView(&byte, 1)); }

  ProtocolHost& host_;
  FileSink& sink_;
  const bool stream_;
  State state_ = State::Waiting;
  Phase phase_ = Phase::Header;
  Micros deadline_ = 0;
  Micros giveUp_ = 0;  // Purging: the NAK goes then, quiet line or not
  Bytes buffer_;
  CancelWatch purged_;  // over a bad block and what was dropped after it
  int asks_ = 0;
  int errors_ = 0;
  long expected_ = 1;   // the next data block's number
  bool eotSeen_ = false;
  bool skipping_ = false;  // the sink refused the file: its data is dropped
  long done_ = 0;
  std::optional<long> size_;
};

void Receiver::receive(ByteView bytes, TransferTime at) {
  switch (state_) {
    case State::Waiting:
      buffer_.append(bytes);
      return process(at);
    case State::Purging:
      purged_.feed(bytes);
      if (purged_.standing()) {
        over();
        return host_.report({.kind = Kind::Cancelled, .byPeer = true});
      }
      deadline_ = std::min(at.now + kQuiet, giveUp_);
      return;
    case State::Over:
      return;
  }
}

// Blocks are taken whole; an EOT only alone, with nothing after it; two CANs in a row
// between blocks are the sender's cancel; anything else between blocks is noise.
void Receiver::process(TransferTime at) {
  while (state_ == State::Waiting && !buffer_.empty()) {
    const char first = buffer_[0];
    if (const std::size_t length = blockLength(first, true)) {
      if (buffer_.size() < length) {
        deadline_ = at.now + kQuiet;
        return;
      }
      const Bytes bytes = buffer_.substr(0, length);
      buffer_.erase(0, length);
      block(bytes, at);
      continue;
    }
    if (first == kCan) {
      if (buffer_.size() < 2) {
        deadline_ = at.now + kQuiet;
        return;
      }
      if (buffer_[1] == kCan) {
        over();
        return host_.report({.kind = Kind::Cancelled, .byPeer = true});
      }
    }
    if (first == kEot && buffer_.size() == 1) {
      buffer_.clear();
      endOfFile(at);
      continue;
    }
    buffer_.erase(0, 1);
  }
}

void Receiver::tick(TransferTime at) {
  if (state_ == State::Over) return;
  if (host_.cancelPressed()) return cancel(at);
  if (at.now < deadline_) return;
  if (state_ == State::Purging) {
    send(kNak);
    return wait(at, kBlockWait);
  }
  if (!buffer_.empty()) {
    // A lone CAN is noise; a block begun and not ended is a bad one.
    if (buffer_ == Bytes(1, kCan)) {
      buffer_.clear();
      return wait(at, kBlockWait);
    }
    return bad(at);
  }
  timedOut(at);
}

void Receiver::timedOut(TransferTime at) {
  if (phase_ == Phase::Header) {
    if (++asks_ > kAskLimit) return fail("***No answer from the sender");
    return ask(at);
  }
  if (stream_) return fail("***Timeout: the stream stopped");
  if (++errors_ > kErrorLimit) return fail("***Too many errors");
  host_.report({.kind = Kind::Timeout});
  send(kNak);
  wait(at, kBlockWait);
}

void Receiver::block(ByteView bytes, TransferTime at) {
  if (!wholeBlock(bytes, true)) return bad(at, bytes);
  const long number = static_cast<std::uint8_t>(bytes[1]);
  const ByteView payload = bytes.substr(3, bytes.size() - 5);
  eotSeen_ = false;
  if (phase_ == Phase::Header) {
    if (number != 0) return bad(at);
    return header(payload, at);
  }
  if (number == 0 && expected_ == 1) {
    // Block 0 again: the sender missed its acknowledgement.
    send(kAck);
    return ask(at);
  }
  if (number == (expected_ & 0xFF)) {
    data(payload);
    ++expected_;
    errors_ = 0;
    if (!stream_) send(kAck);
    return wait(at, kBlockWait);
  }
  if (!stream_ && number == ((expected_ - 1) & 0xFF)) {
    send(kAck);  // a repeat: ours was lost
    return wait(at, kBlockWait);
  }
  bad(at);
}

void Receiver::header(ByteView payload, TransferTime at) {
  const std::optional<FileFacts> facts = ymodem::readHeader(payload);
  if (!facts) {
    send(kAck);
    state_ = State::Over;
    return host_.report({.kind = Kind::BatchEnds});
  }
  skipping_ = !sink_.begin(*facts, false);
  phase_ = Phase::Data;
  expected_ = 1;
  done_ = 0;
  errors_ = 0;
  size_ = facts->size;
  host_.report({.kind = Kind::FileBegins, .text = facts->name, .size = facts->size});
  send(kAck);
  ask(at);
}

void Receiver::data(ByteView payload) {
  if (!skipping_) sink_.write(payload);
  done_ += static_cast<long>(payload.size());
  if (size_) done_ = std::min(done_, *size_);
  host_.report({.kind = Kind::Progress, .size = size_, .bytesDone = done_});
}

// The first EOT of a file is answered with NAK: a spoilt byte taken for one costs a
// block sent again, not the file's end. An EOT between files is one whose ACK was lost.
void Receiver::endOfFile(TransferTime at) {
  if (phase_ == Phase::Header) {
    send(kAck);
    return wait(at, kAskEvery);
  }
  if (!eotSeen_ && !stream_) {
    eotSeen_ = true;
    send(kNak);
    return wait(at, kBlockWait);
  }
  eotSeen_ = false;
  send(kAck);
  phase_ = Phase::Header;
  if (!skipping_) sink_.end();
  host_.report({.kind = Kind::FileEnds});
  askForHeader(at);
}

void Receiver::bad(TransferTime at, ByteView bytes) {
  if (stream_) return fail("***Error in the stream: given up");
  if (++errors_ > kErrorLimit) return fail("***Too many errors");
  host_.report({.kind = Kind::BlockRefused, .number = expected_, .fault = BlockFault::Checksum});
  purged_.reset();
  purged_.feed(bytes);
  purged_.feed(buffer_);
  buffer_.clear();
  state_ = State::Purging;
  giveUp_ = at.now + kPurgeAtMost;
  deadline_ = at.now + kQuiet;
}

}  // namespace

std::unique_ptr<TransferProtocol> makeYmodemReceiver(ProtocolHost& host, FileSink& sink, long) {
  return std::make_unique<Receiver>(host, sink, false);
}

std::unique_ptr<TransferProtocol> makeYmodemGReceiver(ProtocolHost& host, FileSink& sink, long) {
  return std::make_unique<Receiver>(host, sink, true);
}

}  // namespace corvane
