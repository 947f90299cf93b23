#include "transfer/zmodem_receive.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "transfer/transfer_files.h"
#include "transfer/zmodem_abort.h"
#include "transfer/zmodem_frame.h"

namespace corvane {

namespace {

using namespace zmodem;
using Kind = TransferEvent::Kind;

constexpr Micros kWait = 10'000'000;  // for the sender's next header or subpacket
constexpr int kTimeouts = 6;          // quiet waits in a row before giving up
constexpr int kErrors = 30;           // bad headers or subpackets in a row before giving up
// Checked data waits here for the sink until this much has come, or until anything
// goes back to the sender: what is acknowledged or asked for again has been written.
constexpr std::size_t kWriteBehind = 64 * 1024;
// After giving up, what the sender still streams is taken off the line (not shown as
// text) until it has been quiet this long, the abort told again each second, for a
// while at most.
constexpr Micros kDrainQuiet = 500'000, kDrainAbortEvery = 1'000'000, kDrainMost = 10'000'000;

// The second string of a ZFILE subpacket: "length mtime mode serial files-left bytes-left",
// the times and modes in octal, any of them left out.
FileFacts fileFacts(const Bytes& data) {
  FileFacts facts;
  const std::size_t nul = data.find('\0');
  facts.name = data.substr(0, nul);
  if (nul == Bytes::npos) return facts;
  const char* p = data.data() + nul + 1;
  const char* const last = data.data() + data.size();
  auto field = [&](int base) -> std::optional<long long> {
    while (p < last && *p == ' ') ++p;
    long long value = 0;
    const auto [next, error] = std::from_chars(p, last, value, base);
    if (error != std::errc() || next == p) return std::nullopt;
    p = next;
    return value;
  };
  if (const auto size = field(10); size && *size >= 0) facts.size = static_cast<long>(*size);
  if (const auto modified = field(8); modified && *modified > 0) facts.modified = *modified;
  if (const auto mode = field(8); mode && *mode > 0) facts.mode = static_cast<unsigned>(*mode);
  return facts;
}

class Receiver final : public TransferProtocol {
 public:
  Receiver(ProtocolHost& host, FileSink& sink) : host_(host), sink_(sink) {}

  void start(TransferTime at) override {
    host_.report({.kind = Kind::Holding});
    sendInit();
    wait(at);
  }
  void receive(ByteView bytes, TransferTime at) override;
  void tick(TransferTime at) override;
  std::optional<Micros> deadline() const override {
    if (draining_) return std::min(drainQuiet_, nextAbort_);
    if (state_ == State::Over) return std::nullopt;
    return deadline_;
  }
  void cancel(TransferTime at) override {
    if (state_ == State::Over) return;
    host_.send(kAbort);
    cutOff();
    host_.report({.kind = Kind::Cancelled});
    drain(at.now);
  }
  void resume(TransferTime at) override {
    if (state_ == State::Over) return;
    reader_.seekHeader();
    if (state_ == State::File) {
      sendHeader(Header::at(ZRPOS, position_));
    } else {
      sendInit();
    }
    wait(at);
  }
  bool finished() const override { return state_ == State::Over && !draining_; }

 private:
  enum class State { Waiting, File, Over };
  // What the next subpacket is for.
  enum class Expect { Nothing, Init, FileName, FileAgain, FileData, Command };

  bool onHeader(const Header& header, TransferTime at);
  void onData();
  void onBad(bool header);
  void sendHeader(const Header& header) {
    flush();
    Bytes out;
    appendHexHeader(out, header);
    host_.send(out);
  }
  void sendInit() { sendHeader(Header::flags(ZRINIT, kCanFdx | kCanOvio | kCanFc32)); }
  void wait(TransferTime at) { deadline_ = at.now + kWait; }
  void flush() {
    if (pending_.empty()) return;
    const Bytes data = std::exchange(pending_, Bytes());
    try {
      sink_.write(data);
    } catch (...) {
      position_ -= static_cast<long>(data.size());  // to be asked for again
      throw;
    }
    host_.report({.kind = Kind::Progress, .size = size_, .bytesDone = position_});
  }
  // A file being received is cut off: kept as it is (what was checked), and named.
  void cutOff() {
    if (state_ == State::File) {
      flush();
      sink_.abandon();
    }
    state_ = State::Over;
  }
  void fail(const char* reason) {
    host_.send(kAbort);
    cutOff();
    host_.report({.kind = Kind::Failed, .text = reason});
    drain(now_);
  }
  void drain(Micros now) {
    draining_ = true;
    drainQuiet_ = now + kDrainQuiet;
    nextAbort_ = now + kDrainAbortEvery;
    drainEnd_ = now + kDrainMost;
  }

  ProtocolHost& host_;
  FileSink& sink_;
  Reader reader_;
  State state_ = State::Waiting;
  Expect expect_ = Expect::Nothing;
  bool resumeAsked_ = false;
  long position_ = 0;  // after the data checked, written or not
  Bytes pending_;      // checked, not yet written
  std::optional<long> size_;
  Micros deadline_ = 0;
  int timeouts_ = 0;
  int errors_ = 0;
  Micros now_ = 0;  // as last told
  bool draining_ = false;
  Micros drainQuiet_ = 0, nextAbort_ = 0, drainEnd_ = 0;
};

void Receiver::receive(ByteView bytes, TransferTime at) {
  now_ = at.now;
  if (draining_) {
    drainQuiet_ = at.now + kDrainQuiet;
    if (at.now >= drainEnd_) draining_ = false;
    return;
  }
  while (!bytes.empty() && state_ != State::Over) {
    Reader::Item item = Reader::Item::None;
    bytes.remove_prefix(reader_.feed(bytes, item));
    switch (item) {
      case Reader::Item::None: break;
      case Reader::Item::Header:
        // A header that brings nothing new leaves the wait running, or a sender that
        // repeats it would put off our ZRPOS for ever.
        if (onHeader(reader_.header(), at)) {
          timeouts_ = 0;
          wait(at);
        }
        break;
      case Reader::Item::Data:
        timeouts_ = 0;
        errors_ = 0;
        onData();
        wait(at);
        break;
      case Reader::Item::BadHeader: onBad(true); break;
      case Reader::Item::BadData: onBad(false); break;
      case Reader::Item::Abort:
        cutOff();
        host_.report({.kind = Kind::Cancelled, .byPeer = true});
        break;
    }
  }
}

bool Receiver::onHeader(const Header& header, TransferTime) {
  expect_ = Expect::Nothing;
  switch (header.type) {
    case ZRQINIT:
      if (state_ == State::Waiting) sendInit();
      break;
    case ZSINIT: expect_ = Expect::Init; break;
    case ZFILE:
      resumeAsked_ = header.f0() == kConvResume;
      // Offered again while it is ours: our ZRPOS went astray.
      expect_ = state_ == State::File ? Expect::FileAgain : Expect::FileName;
      break;
    case ZDATA:
      if (state_ != State::File) {
        reader_.seekHeader();
        sendInit();
      } else if (header.position() != position_) {
        reader_.seekHeader();
        sendHeader(Header::at(ZRPOS, position_));
      } else {
        expect_ = Expect::FileData;
      }
      break;
    case ZEOF:
      // An end at another place went out before our ZRPOS did: the data comes again.
      if (state_ == State::Waiting) sendInit();  // the sender missed our ZRINIT
      if (state_ != State::File || header.position() != position_) return false;
      flush();
      sink_.end();
      state_ = State::Waiting;
      host_.report({.kind = Kind::FileEnds, .size = size_});
      sendInit();
      break;
    case ZFIN:
      // The sender's "OO" is not waited for: what follows is the terminal's.
      sendHeader(Header::at(ZFIN, 0));
      if (state_ == State::Waiting) host_.report({.kind = Kind::BatchEnds});
      cutOff();
      break;
    case ZCOMMAND: expect_ = Expect::Command; break;
    case ZFREECNT: sendHeader(Header::at(ZACK, 0xFFFFFFFFL)); break;
    case ZABORT:
    case ZCAN:
      sendHeader(Header::at(ZFIN, 0));
      cutOff();
      host_.report({.kind = Kind::Cancelled, .byPeer = true});
      break;
    default: return false;
  }
  return true;
}

void Receiver::onData() {
  const Expect expect = expect_;
  const End end = reader_.end();
  if (end == ZCRCE || end == ZCRCW) expect_ = Expect::Nothing;
  switch (expect) {
    case Expect::Nothing: break;
    case Expect::Init: sendHeader(Header::at(ZACK, 1)); break;
    case Expect::FileName: {
      const FileFacts facts = fileFacts(reader_.data());
      const std::optional<long> from = sink_.begin(facts, resumeAsked_);
      if (!from) {
        sendHeader(Header::at(ZSKIP, 0));
        break;
      }
      state_ = State::File;
      position_ = *from;
      size_ = facts.size;
      host_.report({.kind = Kind::FileBegins, .text = facts.name, .size = facts.size, .bytesDone = position_});
      sendHeader(Header::at(ZRPOS, position_));
      break;
    }
    case Expect::FileAgain: sendHeader(Header::at(ZRPOS, position_)); break;
    case Expect::FileData:
      pending_ += reader_.data();
      position_ += static_cast<long>(reader_.data().size());
      if (pending_.size() >= kWriteBehind) flush();
      if (end == ZCRCQ || end == ZCRCW) sendHeader(Header::at(ZACK, position_));
      break;
    case Expect::Command:
      // Never run: reported to the sender as failed.
      sendHeader(Header::at(ZCOMPL, 1));
      break;
  }
}

void Receiver::onBad(bool header) {
  if (++errors_ > kErrors) return fail("***Too many errors");
  if (expect_ == Expect::FileName || expect_ == Expect::FileAgain) {
    expect_ = Expect::Nothing;
    sendHeader(Header::at(ZNAK, 0));
  } else if (state_ == State::File && (!header || expect_ == Expect::FileData)) {
    expect_ = Expect::Nothing;
    sendHeader(Header::at(ZRPOS, position_));
  } else if (state_ == State::File && header) {
    sendHeader(Header::at(ZRPOS, position_));
  }
}

void Receiver::tick(TransferTime at) {
  now_ = at.now;
  if (draining_) {
    if (at.now >= drainQuiet_ || at.now >= drainEnd_) {
      draining_ = false;
    } else if (at.now >= nextAbort_) {
      host_.send(kAbort);
      nextAbort_ = at.now + kDrainAbortEvery;
    }
    return;
  }
  if (state_ == State::Over) return;
  flush();  // the line is quiet for now
  if (host_.cancelPressed()) return cancel(at);
  if (at.now < deadline_) return;
  if (++timeouts_ > kTimeouts) return fail("***Timeout: the sender is silent");
  reader_.seekHeader();
  expect_ = Expect::Nothing;
  if (state_ == State::File) {
    sendHeader(Header::at(ZRPOS, position_));
  } else {
    sendInit();
  }
  wait(at);
}

}  // namespace

std::unique_ptr<TransferProtocol> makeZmodemReceiver(ProtocolHost& host, FileSink& sink, long) {
  return std::make_unique<Receiver>(host, sink);
}

}  // namespace corvane
