#include <algorithm>

#include "transfer/transfer_files.h"
#include "transfer/xmodem_block.h"
#include "transfer/ymodem.h"
#include "transfer/ymodem_header.h"

namespace corvane {

namespace {

using namespace xmodem;
using Kind = TransferEvent::Kind;

constexpr Micros kStartWait = 60'000'000;  // for the receiver's first 'C'
constexpr Micros kAnswerWait = 10'000'000;
constexpr int kErrorLimit = 10;
// A file's tail of up to this many bytes goes in 128-byte blocks.
constexpr long kShortTail = 896;
// YMODEM-g: what goes out in one step, between looks at the line and the keys.
constexpr std::size_t kStreamStep = 8 * 1024;
constexpr char kPad = 0x1A;

const Bytes kCancelBytes = Bytes(8, kCan) + Bytes(8, '\b');

class Sender final : public TransferProtocol {
 public:
  Sender(ProtocolHost& host, FileSource& source) : host_(host), source_(source) {}

  void start(TransferTime at) override {
    file_ = source_.next();
    // What waits may be the receiver's first 'C' already.
    host_.report({.kind = Kind::Holding});
    await(State::HeaderAsked, at, kStartWait);
  }
  void receive(ByteView bytes, TransferTime at) override;
  void tick(TransferTime at) override;
  std::optional<Micros> deadline() const override {
    if (state_ == State::Over) return std::nullopt;
    return deadline_;
  }
  void cancel(TransferTime) override {
    state_ = State::Over;
    host_.report({.kind = Kind::Cancelled, .byPeer = false});
    host_.send(kCancelBytes);
  }
  bool finished() const override { return state_ == State::Over; }

 private:
  // What the sender waits for: the 'C' (or 'G') that asks for block 0 (HeaderAsked), its
  // ACK (HeaderTaken), the 'C' or 'G' that asks for the data (DataAsked), a data block's
  // ACK (BlockTaken), the EOT's (EndTaken); or it streams (Streaming).
  enum class State { HeaderAsked, HeaderTaken, DataAsked, BlockTaken, Streaming, EndTaken, Over };

  void answer(char byte, TransferTime at);
  void sendHeader(TransferTime at);
  void sendBlock(TransferTime at);
  void nextBlock(TransferTime at);
  void sendEnd(TransferTime at);
  void stream(TransferTime at);
  void again(TransferTime at);
  Bytes makeNext();
  void await(State state, TransferTime at, Micros longest = kAnswerWait) {
    state_ = state;
    deadline_ = at.now + longest;
  }
  void send(char byte) { host_.send(ByteView(&byte, 1)); }
  void progress(long done) { host_.report({.kind = Kind::Progress, .size = size_, .bytesDone = done}); }

  ProtocolHost& host_;
  FileSource& source_;
  std::optional<FileFacts> file_;
  State state_ = State::HeaderAsked;
  Micros deadline_ = 0;
  CancelWatch cancel_;
  bool streaming_ = false;
  long size_ = 0;
  long offset_ = 0;     // the file's bytes acknowledged (streaming: sent)
  long blockEnd_ = 0;   // where the block out ends
  long number_ = 0;
  Bytes current_;       // what goes again on NAK or silence
  int errors_ = 0;
};

void Sender::receive(ByteView bytes, TransferTime at) {
  if (state_ == State::Over) return;
  cancel_.feed(bytes);
  if (cancel_.pairSeen()) {
    state_ = State::Over;
    return host_.report({.kind = Kind::Cancelled, .byPeer = true});
  }
  for (const char byte : bytes) {
    if (state_ == State::Over) return;
    answer(byte, at);
  }
}

void Sender::answer(char byte, TransferTime at) {
  switch (state_) {
    case State::HeaderAsked:
      if (byte == kCrcStart || byte == kStreamStart) {
        streaming_ = byte == kStreamStart;
        sendHeader(at);
      }
      return;
    case State::HeaderTaken:
      if (byte == kAck) {
        errors_ = 0;
        if (!file_) {
          state_ = State::Over;
          return host_.report({.kind = Kind::BatchEnds});
        }
        return await(State::DataAsked, at);
      }
      if (byte == kNak) return again(at);
      return;
    case State::DataAsked:
      if (byte == kCrcStart || byte == kStreamStart) {
        streaming_ = byte == kStreamStart;
        if (streaming_) {
          state_ = State::Streaming;
          deadline_ = at.now;
          return;
        }
        return nextBlock(at);
      }
      return;
    case State::BlockTaken:
      if (byte == kAck) {
        errors_ = 0;
        offset_ = blockEnd_;
        progress(offset_);
        return nextBlock(at);
      }
      if (byte == kNak) return again(at);
      return;
    case State::EndTaken:
      if (byte == kAck) {
        errors_ = 0;
        host_.report({.kind = Kind::FileEnds});
        file_ = source_.next();
        return await(State::HeaderAsked, at);
      }
      if (byte == kNak) return sendEnd(at);
      return;
    case State::Streaming:
    case State::Over:
      return;
  }
}

void Sender::tick(TransferTime at) {
  if (state_ == State::Over) return;
  if (host_.cancelPressed()) return cancel(at);
  if (state_ == State::Streaming) return stream(at);
  if (at.now < deadline_) return;
  if (state_ == State::HeaderAsked || state_ == State::DataAsked) {
    state_ = State::Over;
    host_.send(kCancelBytes);
    return host_.report({.kind = Kind::Failed, .text = "***No answer from the receiver"});
  }
  // The empty block 0 that ends the batch may be taken without its ACK arriving.
  if (state_ == State::HeaderTaken && !file_ && errors_ >= 2) {
    state_ = State::Over;
    return host_.report({.kind = Kind::BatchEnds});
  }
  again(at);
}

void Sender::again(TransferTime at) {
  if (++errors_ > kErrorLimit) {
    state_ = State::Over;
    host_.send(kCancelBytes);
    return host_.report({.kind = Kind::Failed, .text = "***Too many errors"});
  }
  if (state_ == State::EndTaken) return sendEnd(at);
  host_.report({.kind = Kind::Resending, .number = number_});
  host_.send(current_);
  deadline_ = at.now + kAnswerWait;
}

void Sender::sendHeader(TransferTime at) {
  number_ = 0;
  offset_ = blockEnd_ = 0;
  size_ = file_ ? file_->size.value_or(0) : 0;
  const Bytes data = ymodem::headerData(file_);
  current_ = makeBlock(0, data, data.size(), true);
  if (file_) host_.report({.kind = Kind::FileBegins, .text = file_->name, .size = size_});
  host_.send(current_);
  await(State::HeaderTaken, at);
}

// The block after the one acknowledged, or the EOT once the file is all out.
Bytes Sender::makeNext() {
  const long left = size_ - blockEnd_;
  const std::size_t size = left > kShortTail ? kLongDataSize : kDataSize;
  const long from = blockEnd_;
  blockEnd_ = std::min(size_, from + static_cast<long>(size));
  ++number_;
  return makeBlock(number_, source_.read(from, static_cast<std::size_t>(blockEnd_ - from)), size, true, kPad);
}

void Sender::nextBlock(TransferTime at) {
  if (blockEnd_ >= size_) return sendEnd(at);
  current_ = makeNext();
  host_.report({.kind = Kind::BlockSending, .number = number_});
  host_.send(current_);
  await(State::BlockTaken, at);
}

void Sender::stream(TransferTime at) {
  Bytes out;
  while (blockEnd_ < size_ && out.size() < kStreamStep) out += makeNext();
  if (!out.empty()) {
    host_.send(out);
    offset_ = blockEnd_;
    progress(offset_);
  }
  if (blockEnd_ >= size_) return sendEnd(at);
  deadline_ = at.now;
}

void Sender::sendEnd(TransferTime at) {
  send(kEot);
  host_.report({.kind = Kind::EndSending});
  await(State::EndTaken, at);
}

}  // namespace

std::unique_ptr<TransferProtocol> makeYmodemSender(ProtocolHost& host, FileSource& source, long) {
  return std::make_unique<Sender>(host, source);
}

}  // namespace corvane
