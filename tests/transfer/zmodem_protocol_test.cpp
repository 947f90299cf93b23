// The ZMODEM sender and receiver against each other in memory, through a line that may
// spoil bytes either way: files of every awkward size and batches arrive whole with
// their facts, a receive goes on from a shorter file when asked, a spoilt line never
// delivers a wrong file as whole, and neither side executes or waits for what it must not.
#include <gmock/gmock.h>

#include <deque>
#include <map>

#include "transfer/transfer_files.h"
#include "transfer/zmodem.h"
#include "transfer/zmodem_frame.h"

namespace corvane {
namespace {

using Kind = TransferEvent::Kind;

// The same size and seed give the same bytes on each run, and another seed gives other bytes. The
// byte is taken from bit 16 up because the low bits of such a generator repeat after a few steps.
Bytes content(std::size_t n, unsigned seed) {
  Bytes out(n, '\0');
  for (auto& c : out) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return out;
}

// Serves both ends: what a source sends and what a sink has received. Between begin() and end() or
// abandon() both flags are false, so a transfer that just stops is neither whole nor cut.
struct StoredFile {
  FileFacts facts;
  Bytes bytes;
  bool whole = false, cut = false;
};

class MemorySink final : public FileSink {
 public:
  std::map<Bytes, StoredFile> files;
  std::optional<long> begin(const FileFacts& facts, bool resume) override {
    StoredFile& file = files[facts.name];
    current_ = &file;
    file.facts = facts;
    file.whole = file.cut = false;
    if (!resume) file.bytes.clear();
    // The length kept is the offset to go on from: 0 after the clear, 40000 when resuming a file
    // that holds 40000 bytes.
    return static_cast<long>(file.bytes.size());
  }
  // Appends without looking at an offset, so a block delivered twice or out of order shows up as
  // wrong content. begin() must have set current_ first.
  void write(ByteView block) override { current_->bytes.append(block); }
  void end() override { current_->whole = true; }
  void abandon() override { current_->cut = true; }

 private:
  StoredFile* current_ = nullptr;
};

class MemorySource final : public FileSource {
 public:
  explicit MemorySource(std::vector<StoredFile> files) : files_(std::move(files)) {}
  std::optional<FileFacts> next() override {
    // current_ starts at the largest size_t, so the first increment wraps to 0 and selects the
    // first file.
    if (++current_ >= files_.size()) return std::nullopt;
    return files_[current_].facts;
  }
  // substr shortens the last block: for 1025 bytes, read(1024, 1024) gives 1 byte. An offset equal
  // to the size gives an empty block, and one past it throws.
  Bytes read(long offset, std::size_t n) override { return files_[current_].bytes.substr(offset, n); }

 private:
  std::vector<StoredFile> files_;
  std::size_t current_ = static_cast<std::size_t>(-1);
};

// One side's host: what it sends goes into the other side's inbox, spoilt on the way
// every `flipEvery`-th byte.
class End final : public ProtocolHost {
 public:
  // Not owned, and must be set before the first send(); Link points each side at the other's
  // inbox.
  std::deque<char>* peerInbox = nullptr;
  std::deque<char> inbox;
  std::vector<TransferEvent> events;
  long flipEvery = 0;
  Bytes sent;
  void send(ByteView bytes) override {
    // Recorded before any spoiling, so tests compare what the protocol meant to send.
    sent.append(bytes);
    for (const char c : bytes) {
      char byte = c;
      // The count runs on across calls: with 997, bytes 997, 1994 and so on are hit however the
      // sends are split. Flipping one bit always changes the byte, for example 0x18 to 0x38.
      if (flipEvery > 0 && ++count_ % flipEvery == 0) byte = static_cast<char>(byte ^ 0x20);
      peerInbox->push_back(byte);
    }
  }
  void report(const TransferEvent& event) override {
    events.push_back(event);
  }
  void discardWaiting() override { inbox.clear(); }
  // What the other side has not read yet is what has not gone out on the line.
  void discardUnsent() override {
    peerInbox->clear();
    ++discards;
  }
  bool cancelPressed() override { return false; }
  int discards = 0;
  bool saw(Kind kind) const {
    return std::any_of(events.begin(), events.end(), [&](const TransferEvent& e) { return e.kind == kind; });
  }

 private:
  long count_ = 0;
};

// The two ends hold pointers into this object, so a copied or moved Link would still feed the
// inboxes of the old one.
struct Link {
  End sending, receiving;
  MemorySink sink;
  Link() {
    sending.peerInbox = &receiving.inbox;
    receiving.peerInbox = &sending.inbox;
  }
  // Runs both until both have finished (or a simulated hour has gone by).
  void run(MemorySource& source) {
    auto sender = makeZmodemSender(sending, source, 115200);
    auto receiver = makeZmodemReceiver(receiving, sink, 115200);
    TransferTime at{0, 0};
    receiver->start(at);
    sender->start(at);
    // Both sides take turns on one thread, with time in microseconds that moves only when neither
    // had anything to do. Timeouts therefore depend on simulated idle time, not on the speed of
    // the machine.
    while (!(sender->finished() && receiver->finished()) && at.now < 3600'000'000LL) {
      bool moved = false;
      for (auto [protocol, end] : {std::pair{sender.get(), &sending}, std::pair{receiver.get(), &receiving}}) {
        if (protocol->finished()) {
          end->inbox.clear();
          continue;
        }
        if (!end->inbox.empty()) {
          // Taking at most 3000 bytes a turn leaves the rest queued, so the other side can react
          // midway and discardUnsent() still has something to drop. The bytes are copied out and
          // erased before receive(), which may itself clear this inbox.
          const std::size_t n = std::min<std::size_t>(end->inbox.size(), 3000);
          const Bytes bytes(end->inbox.begin(), end->inbox.begin() + static_cast<long>(n));
          end->inbox.erase(end->inbox.begin(), end->inbox.begin() + static_cast<long>(n));
          protocol->receive(bytes, at);
          moved = true;
        } else if (protocol->deadline() && *protocol->deadline() <= at.now) {
          // Reached only with an empty inbox, so waiting bytes go before a timeout. The tick must
          // move the deadline on or finish, since time stands still while a side keeps moving.
          protocol->tick(at);
          moved = true;
        }
      }
      if (!moved) at.now += 100'000;
    }
  }
};

StoredFile file(const Bytes& name, std::size_t size, unsigned seed) {
  // The seed also goes into the modification time, so files with different seeds differ in their
  // facts too.
  return {{name, static_cast<long>(size), 0x5F00'0000 + seed, 0100644}, content(size, seed)};
}

class ZmodemTransfer : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ZmodemTransfer, TheFileArrivesWholeWithItsFacts) {
  const StoredFile sent = file("data.bin", GetParam(), 3);
  Link link;
  MemorySource source({sent});
  link.run(source);
  ASSERT_EQ(link.sink.files.count("data.bin"), 1u);
  const StoredFile& got = link.sink.files["data.bin"];
  EXPECT_TRUE(got.whole);
  // Compared inside EXPECT_TRUE so that a failure does not print two strings of up to 300000
  // bytes.
  EXPECT_TRUE(got.bytes == sent.bytes);
  EXPECT_EQ(got.facts.size, sent.facts.size);
  EXPECT_EQ(got.facts.modified, sent.facts.modified);
  EXPECT_EQ(got.facts.mode, sent.facts.mode);
  EXPECT_FALSE(link.receiving.saw(Kind::Failed));
  EXPECT_FALSE(link.sending.saw(Kind::Failed));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ZmodemTransfer, ::testing::Values(0, 1, 127, 128, 1024, 1025, 300000));

TEST(ZmodemBatch, ThreeFilesInOneBatch) {
  // The empty file sits in the middle, so the batch has to go on after a file without data.
  const std::vector<StoredFile> sent = {file("one", 5000, 1), file("two", 0, 2), file("three", 70000, 3)};
  Link link;
  MemorySource source(sent);
  link.run(source);
  for (const StoredFile& f : sent) {
    // Indexing a name that never arrived creates an entry with whole false, so a lost file fails
    // here.
    EXPECT_TRUE(link.sink.files[f.facts.name].whole) << f.facts.name;
    EXPECT_TRUE(link.sink.files[f.facts.name].bytes == f.bytes) << f.facts.name;
  }
}

// The ZFILE of a sender that asks for recovery (lrzsz's sz -r), sent by hand.
TEST(ZmodemResume, AShorterFileIsContinuedFromItsLength) {
  const StoredFile whole = file("big", 100000, 9);
  Link link;
  link.sink.files["big"].bytes = whole.bytes.substr(0, 40000);
  auto receiver = makeZmodemReceiver(link.receiving, link.sink, 115200);
  receiver->start({});
  Bytes wire;
  zmodem::Escaper escaper;
  zmodem::appendBinaryHeader(wire, escaper, zmodem::Header::flags(zmodem::ZFILE, zmodem::kConvResume), true);
  // The literal is split because "\0" followed by "100000" would be read as an octal escape. The
  // explicit length, 3 + 1 + 12 = 16, keeps the NUL after the name from ending the string.
  zmodem::appendSubpacket(wire, escaper, Bytes("big\0" "100000 0 0 0", 16), zmodem::ZCRCW, true);
  // Drops what the receiver sent on starting, so the comparison below sees just its answer to the
  // ZFILE.
  link.receiving.sent.clear();
  receiver->receive(wire, {});
  Bytes rpos;
  zmodem::appendHexHeader(rpos, zmodem::Header::at(zmodem::ZRPOS, 40000));
  EXPECT_EQ(link.receiving.sent, rpos);
  wire.clear();
  zmodem::appendBinaryHeader(wire, escaper, zmodem::Header::at(zmodem::ZDATA, 40000), true);
  // The remaining 60000 bytes make 58 blocks of 1024 and one of 608. That last one, at 99392,
  // carries ZCRCE, which closes the frame so that the ZEOF header can follow.
  for (std::size_t at = 40000; at < whole.bytes.size(); at += 1024)
    zmodem::appendSubpacket(wire, escaper, whole.bytes.substr(at, 1024),
                            at + 1024 >= whole.bytes.size() ? zmodem::ZCRCE : zmodem::ZCRCG, true);
  zmodem::appendBinaryHeader(wire, escaper, zmodem::Header::at(zmodem::ZEOF, 100000), true);
  receiver->receive(wire, {});
  EXPECT_TRUE(link.sink.files["big"].whole);
  EXPECT_TRUE(link.sink.files["big"].bytes == whole.bytes);
}

struct NoiseCase {
  long towardsReceiver, towardsSender;
};
class ZmodemNoise : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(ZmodemNoise, TheFileGetsThroughWhole) {
  const StoredFile sent = file("noisy", 200000, 5);
  Link link;
  link.sending.flipEvery = GetParam().towardsReceiver;
  link.receiving.flipEvery = GetParam().towardsSender;
  MemorySource source({sent});
  link.run(source);
  const StoredFile& got = link.sink.files["noisy"];
  // This much noise is survivable: the file gets through, and it is the file sent.
  ASSERT_TRUE(got.whole);
  EXPECT_TRUE(got.bytes == sent.bytes);
  // Asked to go back, the sender dropped what it had queued beyond.
  if (GetParam().towardsReceiver > 0) {
    EXPECT_GT(link.sending.discards, 0);
  }
}

// At one byte in 997, at least 200 bytes of the file's data are spoilt. At one in 37, about every
// second hex header going back is hit, as each is some 20 bytes long. The last case spoils both
// directions.
INSTANTIATE_TEST_SUITE_P(Lines, ZmodemNoise,
                         ::testing::Values(NoiseCase{997, 0}, NoiseCase{0, 37}, NoiseCase{3001, 53}));

TEST(ZmodemReceiverRefuses, ACommandIsAnsweredAsFailedAndNeverRun) {
  Link link;
  auto receiver = makeZmodemReceiver(link.receiving, link.sink, 115200);
  receiver->start({});
  Bytes wire;
  zmodem::Escaper escaper;
  zmodem::appendBinaryHeader(wire, escaper, zmodem::Header::at(zmodem::ZCOMMAND, 0), false);
  // The 27 bytes are the 26 of the command and its closing NUL.
  zmodem::appendSubpacket(wire, escaper, Bytes("touch /tmp/zmodem-was-here\0", 27), zmodem::ZCRCW, false);
  link.receiving.sent.clear();
  receiver->receive(wire, {});
  Bytes compl_;
  zmodem::appendHexHeader(compl_, zmodem::Header::at(zmodem::ZCOMPL, 1));
  // Compares everything sent since the clear, so any further reply would fail too. The 1 in the
  // ZCOMPL is the nonzero status that reports failure.
  EXPECT_EQ(link.receiving.sent, compl_);
  EXPECT_TRUE(link.sink.files.empty());
}

TEST(ZmodemReceiverEnds, AtTheSendersZfinWithoutWaitingForTheGoodbye) {
  Link link;
  auto receiver = makeZmodemReceiver(link.receiving, link.sink, 115200);
  receiver->start({});
  Bytes wire;
  zmodem::appendHexHeader(wire, zmodem::Header::at(zmodem::ZFIN, 0));
  receiver->receive(wire, {});
  // Finished within the same receive() call, with no tick and no time passed.
  EXPECT_TRUE(receiver->finished());
}

TEST(ZmodemSenderGivesUp, AfterFourZrqinits) {
  Link link;
  MemorySource source({file("x", 10, 1)});
  auto sender = makeZmodemSender(link.sending, source, 115200);
  TransferTime at{};
  sender->start(at);
  while (!sender->finished() && at.now < 600'000'000) {
    // Nobody answers, so time jumps straight to each deadline. An unfinished sender must always
    // have one, as it is dereferenced unchecked.
    at.now = *sender->deadline();
    sender->tick(at);
  }
  Bytes init;
  zmodem::appendHexHeader(init, zmodem::Header::at(zmodem::ZRQINIT, 0));
  std::size_t count = 0;
  for (std::size_t p = link.sending.sent.find(init); p != Bytes::npos; p = link.sending.sent.find(init, p + 1)) ++count;
  EXPECT_EQ(count, 4u);
  EXPECT_TRUE(link.sending.saw(Kind::Failed));
}

}  // namespace
}  // namespace corvane
