/*
 * Runs the sending side as a state machine driven by two calls: receive() turns incoming bytes
 * into headers and reacts to them, tick() puts out data and deals with silence. Each file passes
 * through Offered, Streaming, with WaitAck wherever an answer must come first, and EofSent; then
 * follows the next file or FinSent. File data leaves only from tick(), a burst at a time, so that
 * answers are looked at in between. The receiver's answers move acked_, and sendBurst() stops when
 * position_ runs too far ahead of it. start() comes first, and after Over the calls do nothing
 * more.
 */
#include "transfer/zmodem_send.h"

#include <algorithm>
#include <cstdio>

#include "transfer/crc32.h"
#include "transfer/transfer_files.h"
#include "transfer/zmodem_abort.h"
#include "transfer/zmodem_frame.h"

namespace corvane {

namespace {

using namespace zmodem;
using Kind = TransferEvent::Kind;

constexpr Micros kWait = 10'000'000;     // for the receiver's answer
constexpr int kInits = 4;                // ZRQINITs at most
constexpr int kTimeouts = 6;             // quiet waits in a row before giving up
constexpr int kErrors = 30;              // ZRPOS in a row before giving up
constexpr std::size_t kSubpacket = 1024;  // halved down to kSmallest at each ZRPOS, doubled at each ZACK
constexpr std::size_t kSmallest = 64;
constexpr int kBurst = 16;               // subpackets between two looks at the line
constexpr long kAckEvery = 32 * 1024;    // a ZCRCQ asks for a ZACK this often
constexpr long kWindow = 128 * 1024;     // bytes sent and not yet acknowledged, at most

// 64 bits take at most 22 octal digits, so 24 characters hold them with the terminator. 420 gives
// "644".
Bytes octal(unsigned long long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llo", value);
  return text;
}

class Sender final : public TransferProtocol {
 public:
  Sender(ProtocolHost& host, FileSource& source) : host_(host), source_(source) {}

  void start(TransferTime at) override {
    host_.report({.kind = Kind::Holding});
    host_.send("rz\r");
    sendHex(Header::at(ZRQINIT, 0));
    inits_ = 1;
    wait(at);
  }
  void receive(ByteView bytes, TransferTime at) override;
  void tick(TransferTime at) override;
  // While data can flow the deadline is the present moment, so tick() is due at once; in the
  // waiting states it lies kWait ahead.
  std::optional<Micros> deadline() const override {
    if (state_ == State::Over) return std::nullopt;
    return deadline_;
  }
  void cancel(TransferTime) override {
    if (state_ == State::Over) return;
    host_.send(kAbort);
    state_ = State::Over;
    host_.report({.kind = Kind::Cancelled});
  }
  bool finished() const override { return state_ == State::Over; }

 private:
  enum class State { Init, Offered, Streaming, WaitAck, EofSent, FinSent, Over };

  void onHeader(const Header& header, TransferTime at);
  void nextFile(TransferTime at);
  void offer(TransferTime at);
  void streamFrom(long position, bool waitFirst, TransferTime at);
  void sendBurst(TransferTime at);
  void sendEof(TransferTime at);
  void answerCrc(long length);

  void sendHex(const Header& header) {
    Bytes out;
    appendHexHeader(out, header);
    host_.send(out);
  }
  // Appends to `out` instead of sending, so that a header and its subpackets leave in one piece.
  // The escaping and the CRC width come from the first ZRINIT; before it only hex headers are
  // sent.
  void sendBinary(Bytes& out, const Header& header) { appendBinaryHeader(out, escaper_, header, crc32_); }
  void wait(TransferTime at) { deadline_ = at.now + kWait; }
  void fail(const char* reason) {
    host_.send(kAbort);
    state_ = State::Over;
    host_.report({.kind = Kind::Failed, .text = reason});
  }
  void progress() { host_.report({.kind = Kind::Progress, .size = size_, .bytesDone = position_}); }

  ProtocolHost& host_;
  FileSource& source_;
  Reader reader_;
  Escaper escaper_;
  State state_ = State::Init;
  Micros deadline_ = 0;
  int inits_ = 0, timeouts_ = 0, errors_ = 0, fins_ = 0;
  bool crc32_ = false;
  long bufferSize_ = 0;  // the receiver's, 0: no limit
  FileFacts file_;
  long size_ = 0;
  long position_ = 0;    // the next byte to send
  long acked_ = 0;       // the receiver has all before it
  long lastAsk_ = 0;     // where the last ZCRCQ or ZCRCW went
  long sinceHeader_ = 0; // bytes since the last ZDATA header, for the buffer size
  std::size_t subpacket_ = kSubpacket;
  // The next subpacket must end in ZCRCW. Set when streaming restarts after a fault, cleared once
  // that subpacket is built.
  bool waitNext_ = false;
  bool blocked_ = false;  // the window is full
};

void Sender::receive(ByteView bytes, TransferTime at) {
  while (!bytes.empty() && state_ != State::Over) {
    Reader::Item item = Reader::Item::None;
    // feed() returns how many bytes it took and hands over one item at a time, so the rest is fed
    // again until it runs out or an item ends the transfer.
    bytes.remove_prefix(reader_.feed(bytes, item));
    if (item == Reader::Item::Header) {
      // Any header is a sign of life, even one that onHeader() ignores in the present state.
      timeouts_ = 0;
      onHeader(reader_.header(), at);
    } else if (item == Reader::Item::Abort) {
      state_ = State::Over;
      host_.report({.kind = Kind::Cancelled, .byPeer = true});
    }
  }
}

void Sender::onHeader(const Header& header, TransferTime at) {
  switch (header.type) {
    case ZRINIT:
      // ZRINIT has two meanings: in Init it brings the receiver's abilities, after ZEOF it
      // confirms that the file has arrived.
      if (state_ == State::Init) {
        crc32_ = (header.f0() & kCanFc32) != 0;
        escaper_ = Escaper((header.f0() & kEscCtl) != 0);
        // Low byte first: the bytes 0x00 0x04 give 1024.
        bufferSize_ = header.bytes[0] | header.bytes[1] << 8;
        nextFile(at);
      } else if (state_ == State::EofSent) {
        host_.report({.kind = Kind::FileEnds, .size = size_});
        nextFile(at);
      }
      // Repeated ZRINITs (one for each ZRQINIT) are taken and dropped: a lost ZFILE is
      // offered again at the timeout.
      break;
    case ZRPOS:
      if (state_ == State::Offered || state_ == State::Streaming || state_ == State::WaitAck ||
          state_ == State::EofSent) {
        // In Offered a ZRPOS is the normal answer to ZFILE and names the starting point. In the
        // other states it reports a fault: it is counted, and the subpackets shrink, from 1024 to
        // 64 after four of them with no ZACK between.
        if (state_ != State::Offered) {
          if (++errors_ > kErrors) return fail("***Too many errors");
          subpacket_ = std::max(kSmallest, subpacket_ / 2);
          host_.discardUnsent();  // what is still queued comes after the position asked for
        }
        // This must follow the discarding above, or the new ZDATA header would be thrown away with
        // the old data.
        streamFrom(header.position(), state_ != State::Offered, at);
      }
      break;
    case ZACK: {
      const long p = header.position();
      // A repeated or late ZACK changes nothing: the position has to move forward and may not lie
      // past what has been sent.
      if (p > acked_ && p <= position_) {
        acked_ = p;
        subpacket_ = std::min(kSubpacket, subpacket_ * 2);  // the line is better again
      }
      if (state_ == State::WaitAck && p == position_) {
        errors_ = 0;
        // ZCRCW ended the frame, so the data goes on under a new ZDATA header from the same
        // position.
        streamFrom(position_, false, at);
      } else if (blocked_ && position_ - acked_ < kWindow) {
        blocked_ = false;
        deadline_ = at.now;
      }
      break;
    }
    case ZSKIP:
      if (state_ == State::Offered || state_ == State::Streaming || state_ == State::WaitAck ||
          state_ == State::EofSent)
        nextFile(at);
      break;
    case ZNAK:
      if (state_ == State::Offered) offer(at);
      break;
    case ZCRC:
      if (state_ == State::Offered) answerCrc(header.position());
      break;
    case ZCHALLENGE: sendHex(Header{ZACK, header.bytes}); break;
    case ZFIN:
      if (state_ == State::FinSent) {
        host_.send("OO");
        state_ = State::Over;
        host_.report({.kind = Kind::BatchEnds});
      }
      break;
    case ZFERR: return fail("***The receiver cannot write the file");
    case ZABORT:
    case ZCAN:
      state_ = State::Over;
      host_.report({.kind = Kind::Cancelled, .byPeer = true});
      break;
    default: break;
  }
}

void Sender::nextFile(TransferTime at) {
  errors_ = 0;
  const std::optional<FileFacts> next = source_.next();
  if (!next) {
    state_ = State::FinSent;
    fins_ = 1;
    sendHex(Header::at(ZFIN, 0));
    wait(at);
    return;
  }
  file_ = *next;
  size_ = file_.size.value_or(0);
  host_.report({.kind = Kind::FileBegins, .text = file_.name, .size = size_});
  offer(at);
}

// The file's name and facts, as lrzsz writes them.
void Sender::offer(TransferTime at) {
  // The size is decimal, the time and mode octal. 1200 bytes, no time and mode 420 give the name,
  // a NUL, "1200 0 644 0" and another NUL.
  Bytes info = file_.name;
  info += '\0';
  info += std::to_string(size_) + " " + octal(static_cast<unsigned long long>(file_.modified.value_or(0))) + " " +
          octal(file_.mode.value_or(0)) + " 0";
  info += '\0';
  Bytes out;
  sendBinary(out, Header::flags(ZFILE, kConvBinary));
  appendSubpacket(out, escaper_, info, ZCRCW, crc32_);
  host_.send(out);
  state_ = State::Offered;
  wait(at);
}

// From where the receiver asks: a ZDATA header, and (after a fault) a first subpacket
// that waits for its acknowledgement before the stream goes on.
void Sender::streamFrom(long position, bool waitFirst, TransferTime at) {
  // The position comes off the line. One past the end becomes the size, and the next burst then
  // sends an empty last subpacket and ZEOF.
  position_ = std::clamp(position, 0L, size_);
  acked_ = std::min(acked_, position_);
  if (waitFirst) acked_ = position_;
  lastAsk_ = position_;
  sinceHeader_ = 0;
  waitNext_ = waitFirst;
  blocked_ = false;
  Bytes out;
  sendBinary(out, Header::at(ZDATA, position_));
  host_.send(out);
  state_ = State::Streaming;
  progress();
  deadline_ = at.now;
}

void Sender::sendBurst(TransferTime at) {
  Bytes out;
  for (int k = 0; k < kBurst && state_ == State::Streaming && !blocked_; ++k) {
    // At the end of the file, or for an empty one, n is 0 and nothing is read, but an empty
    // subpacket still closes the frame.
    const auto n = static_cast<std::size_t>(std::min<long>(static_cast<long>(subpacket_), size_ - position_));
    const Bytes data = n > 0 ? source_.read(position_, n) : Bytes();
    // Bytes were still due, so an empty read is an error. The subpackets gathered so far in this
    // burst are dropped unsent.
    if (n > 0 && data.empty()) return fail("***The file cannot be read");
    const long after = position_ + static_cast<long>(data.size());
    const bool last = after >= size_;
    End end = ZCRCG;
    // The order of these tests matters: the end of the file wins over a required wait, and that
    // over a plain request for a ZACK. With a buffer of 4096 and subpackets of 1024 the fourth one
    // ends in ZCRCW.
    if (last) {
      end = ZCRCE;
    } else if (waitNext_ || (bufferSize_ > 0 && sinceHeader_ + static_cast<long>(data.size()) >= bufferSize_)) {
      end = ZCRCW;
    } else if (after - lastAsk_ >= kAckEvery) {
      end = ZCRCQ;
      lastAsk_ = after;
    }
    appendSubpacket(out, escaper_, data, end, crc32_);
    position_ = after;
    sinceHeader_ += static_cast<long>(data.size());
    if (last) {
      sendBinary(out, Header::at(ZEOF, position_));
      state_ = State::EofSent;
    } else if (end == ZCRCW) {
      waitNext_ = false;
      lastAsk_ = position_;
      state_ = State::WaitAck;
    } else if (position_ - acked_ >= kWindow) {
      // With 131072 bytes unacknowledged the burst stops; a ZACK for 32768 leaves 98304 open, and
      // onHeader() lets the stream go on.
      blocked_ = true;
    }
  }
  host_.send(out);
  progress();
  if (state_ == State::Streaming && !blocked_) {
    deadline_ = at.now;
  } else {
    wait(at);
  }
}

void Sender::sendEof(TransferTime at) {
  Bytes out;
  sendBinary(out, Header::at(ZEOF, size_));
  host_.send(out);
  wait(at);
}

// The receiver checks a file it has against ours: the CRC-32 of its first `length`
// bytes (0: all of it).
void Sender::answerCrc(long length) {
  const long end = length > 0 ? std::min(length, size_) : size_;
  // CRC-32 starts from all ones and is inverted at the end, so no bytes at all give 0.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (long at = 0; at < end;) {
    const Bytes chunk = source_.read(at, static_cast<std::size_t>(std::min<long>(65536, end - at)));
    if (chunk.empty()) break;
    crc = crc32Update(crc, chunk);
    at += static_cast<long>(chunk.size());
  }
  sendHex(Header::at(ZCRC, static_cast<long>(~crc)));
}

void Sender::tick(TransferTime at) {
  if (state_ == State::Over) return;
  if (host_.cancelPressed()) return cancel(at);
  // A stream that can flow ignores the deadline; everything below happens only after a quiet wait.
  if (state_ == State::Streaming && !blocked_) return sendBurst(at);
  if (at.now < deadline_) return;
  if (state_ == State::Init) {
    // start() sent the first ZRQINIT, so with no answer the fourth goes out after 30 seconds and
    // the transfer fails after 40.
    if (inits_ >= kInits) return fail("***No answer from the receiver");
    ++inits_;
    sendHex(Header::at(ZRQINIT, 0));
    return wait(at);
  }
  if (state_ == State::FinSent) {
    if (fins_ >= 3) {  // the files are all acknowledged: only the goodbye is missing
      state_ = State::Over;
      return host_.report({.kind = Kind::BatchEnds});
    }
    ++fins_;
    sendHex(Header::at(ZFIN, 0));
    return wait(at);
  }
  if (++timeouts_ > kTimeouts) return fail("***Timeout: the receiver is silent");
  switch (state_) {
    case State::Offered: return offer(at);
    case State::Streaming:
    // Streaming gets here only with a full window. What was not acknowledged is sent again, its
    // first subpacket waiting for an answer.
    case State::WaitAck: return streamFrom(acked_, true, at);
    case State::EofSent: return sendEof(at);
    default: return;
  }
}

}  // namespace

std::unique_ptr<TransferProtocol> makeZmodemSender(ProtocolHost& host, FileSource& source, long) {
  return std::make_unique<Sender>(host, source);
}

}  // namespace corvane
