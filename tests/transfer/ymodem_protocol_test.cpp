// The YMODEM and XMODEM-1K state machines against each other and against bytes made by
// hand: the names a sender gives land inside the directory, never over a file; block 0
// is read up to its NULs; XMODEM-1K's block sizes.
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "temp_dir.h"
#include "transfer/batch_files.h"
#include "transfer/crc16.h"
#include "transfer/xmodem.h"
#include "transfer/xmodem_block.h"
#include "transfer/ymodem.h"
#include "transfer/ymodem_header.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using Kind = TransferEvent::Kind;

// One end of an error-free line in memory: what it sends waits for the other end.
struct End : ProtocolHost {
  Bytes inbox;  // for this end's protocol
  Bytes* outbox = nullptr;
  Bytes sent;  // all this end has sent
  std::vector<TransferEvent> events;
  void send(ByteView bytes) override {
    outbox->append(bytes);
    sent.append(bytes);
  }
  void report(const TransferEvent& event) override { events.push_back(event); }
  void discardWaiting() override { inbox.clear(); }
  bool cancelPressed() override { return false; }
  bool saw(Kind kind) const {
    return std::any_of(events.begin(), events.end(), [&](const TransferEvent& e) { return e.kind == kind; });
  }
};

// Runs both until both have finished, on a clock that jumps to the next deadline when
// nothing moves; false when they were still going after an hour of it.
bool runBoth(TransferProtocol& a, End& aEnd, TransferProtocol& b, End& bEnd) {
  TransferTime at{0, 0};
  a.start(at);
  b.start(at);
  for (int steps = 0; steps < 200000; ++steps) {
    if (a.finished() && b.finished()) return true;
    bool moved = false;
    for (auto [p, e] : {std::pair<TransferProtocol*, End*>{&a, &aEnd}, {&b, &bEnd}}) {
      if (p->finished() || e->inbox.empty()) continue;
      const Bytes bytes = std::move(e->inbox);
      e->inbox.clear();
      p->receive(bytes, at);
      moved = true;
    }
    if (moved) continue;
    Micros next = at.now + 3'600'000'000;
    for (TransferProtocol* p : {&a, &b})
      if (!p->finished() && p->deadline()) next = std::min(next, *p->deadline());
    at.now = std::max(at.now, next);
    at.secondOfDay = static_cast<int>(at.now / 1'000'000) % 86400;
    if (at.now > 3'600'000'000) return false;
    a.tick(at);
    b.tick(at);
  }
  return false;
}

// Files given by their facts, their bytes made up.
struct MadeUpFiles : FileSource {
  std::vector<FileFacts> files;
  std::size_t next_ = 0;
  std::optional<FileFacts> next() override {
    if (next_ >= files.size()) return std::nullopt;
    return files[next_++];
  }
  Bytes read(long offset, std::size_t n) override {
    Bytes out(n, '\0');
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>((offset + static_cast<long>(i)) * 7 + 1);
    return out;
  }
};

Bytes madeUp(long size) {
  MadeUpFiles f;
  return f.read(0, static_cast<std::size_t>(size));
}

class YmodemBetweenItself : public ::testing::Test {
 protected:
  TempDir outside;
  std::string dir = outside.file("in");
  std::vector<Bytes> said;
  End sending, receiving;
  YmodemBetweenItself() {
    fs::create_directory(dir);
    sending.outbox = &receiving.inbox;
    receiving.outbox = &sending.inbox;
  }
  bool transfer(const ProtocolKind& kind, MadeUpFiles& source) {
    BatchFileSink sink(dir, [this](ByteView line) { said.emplace_back(line); });
    const auto sender = kind.sender(sending, source, 115200);
    const auto receiver = kind.receiver(receiving, sink, 115200);
    return runBoth(*sender, sending, *receiver, receiving);
  }
  std::vector<std::string> everything() const {
    std::vector<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(outside.path()))
      all.push_back(fs::relative(e.path(), outside.path()).string());
    std::sort(all.begin(), all.end());
    return all;
  }
};

TEST_F(YmodemBetweenItself, HostileNamesLandInsideTheDirectoryAndOverwriteNothing) {
  writeFile(dir + "/taken", "mine");
  MadeUpFiles source;
  source.files = {{"../up", 10, {}, {}},
                  {"/tmp/absolute", 20, {}, {}},
                  {"bell\x07" "and\x1b[1mescape", 30, {}, {}},
                  {"taken", 40, {}, {}},
                  {"../../..", 5, {}, {}}};
  for (const ProtocolKind* kind : {&kYmodem, &kYmodemG}) {
    ASSERT_TRUE(transfer(*kind, source)) << kind->name;
    EXPECT_TRUE(receiving.saw(Kind::BatchEnds)) << kind->name;
    source.next_ = 0;
  }
  EXPECT_EQ(everything(), (std::vector<std::string>{
                              "in", "in/absolute", "in/absolute.1", "in/belland[1mescape", "in/belland[1mescape.1",
                              "in/received", "in/received.1", "in/taken", "in/taken.1", "in/taken.2", "in/up", "in/up.1"}))
      << "nothing outside, nothing replaced";
  EXPECT_EQ(readFile(dir + "/taken"), "mine");
  EXPECT_EQ(readFile(dir + "/taken.1"), madeUp(40));
  EXPECT_EQ(readFile(dir + "/up"), madeUp(10));
}

// The padding of the last block is cut to the length block 0 gave; a file with no
// length given keeps the blocks whole.
TEST_F(YmodemBetweenItself, LengthsAroundTheBlockSizesAreExact) {
  MadeUpFiles source;
  const long sizes[] = {0, 1, 127, 128, 129, 896, 897, 1023, 1024, 1025, 5000};
  for (const long size : sizes) source.files.push_back({"f" + std::to_string(size), size, 1'500'000'000, 0100600});
  ASSERT_TRUE(transfer(kYmodem, source));
  for (const long size : sizes) EXPECT_EQ(readFile(dir + "/f" + std::to_string(size)), madeUp(size)) << size;
}

TEST(YmodemHeader, IsReadUpToItsNulsOnly) {
  // As lrzsz makes it: more fields after the mode, and a count near the block's end.
  Bytes data = Bytes("name.txt\0" "1234 14371573127 100644 0 3 5000", 41);
  data += '\0';
  data.resize(128, '\0');
  data.replace(120, 4, "9999");
  const std::optional<FileFacts> facts = ymodem::readHeader(data);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->name, "name.txt");
  EXPECT_EQ(facts->size, 1234L);
  EXPECT_EQ(facts->modified, 014371573127LL);
  EXPECT_EQ(facts->mode, 0100644u);
  EXPECT_EQ(ymodem::readHeader(Bytes(128, '\0')), std::nullopt) << "the empty block 0 ends the batch";
  const std::optional<FileFacts> bare = ymodem::readHeader(Bytes("bare\0", 5) + Bytes(123, '\0'));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->size, std::nullopt);
  // What headerData writes reads back.
  const FileFacts sent{"x.bin", 77, 1'700'000'000, 0100640};
  const std::optional<FileFacts> back = ymodem::readHeader(ymodem::headerData(sent));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, sent.name);
  EXPECT_EQ(back->size, sent.size);
  EXPECT_EQ(back->modified, sent.modified);
  EXPECT_EQ(back->mode, sent.mode);
}

// The kinds of block an XMODEM-1K send of a file of each length uses, after the
// receiver's 'C': STX while 1024 bytes are left, SOH for the tail.
TEST(Xmodem1kSend, LongBlocksWhileTheFileHasThemTheTailInShortOnes) {
  struct Case {
    long size;
    const char* blocks;
  } const cases[] = {{1, "S"}, {1023, "SSSSSSSS"}, {1024, "L"}, {1025, "LS"}, {2100, "LLS"}};
  for (const Case& c : cases) {
    End host;
    Bytes sent;
    host.outbox = &sent;
    MadeUpFiles source;
    source.files = {{"", c.size, {}, {}}};
    const auto sender = kXmodem1k.sender(host, source, 115200);
    sender->start({0, 0});
    sender->receive("C", {1, 0});
    std::string kinds;
    Bytes data;
    for (int guard = 0; guard < 50 && !sent.empty() && sent[0] != xmodem::kEot; ++guard) {
      const std::size_t length = xmodem::blockLength(sent[0], true);
      ASSERT_GT(length, 0u);
      ASSERT_TRUE(xmodem::wholeBlock(sent.substr(0, length), true));
      kinds += sent[0] == xmodem::kStx ? 'L' : 'S';
      data += sent.substr(3, length - 5);
      sent.clear();
      sender->receive(Bytes(1, xmodem::kAck), {2, 0});
    }
    EXPECT_EQ(kinds, c.blocks) << c.size;
    EXPECT_EQ(data.substr(0, static_cast<std::size_t>(c.size)), madeUp(c.size));
  }
}

struct Collected : FileSink {
  Bytes data;
  bool whole = false;
  std::optional<long> begin(const FileFacts&, bool) override { return 0; }
  void write(ByteView block) override { data.append(block); }
  void end() override { whole = true; }
  void abandon() override {}
};

// Each pair of a receiver and a sender agrees on the check: "=c" asks with 'C' and after
// three unanswered falls back to the checksum that a sender of "=x" offers; the
// senders of "=c" and "=k" answer a checksum receiver's NAK with checksum blocks.
TEST(XmodemCrcAgreement, EveryPairAgreesOnTheCheck) {
  struct Case {
    const ProtocolKind* receiver;
    const ProtocolKind* sender;
    const char* firstAsks;  // what the receiver sends before the first block
  } const cases[] = {
      {&kXmodemCrc, &kXmodem, "CCC\x15"},
      {&kXmodemCrc, &kXmodemCrc, "C"},
      {&kXmodemCrc, &kXmodem1k, "C"},
      {&kXmodem, &kXmodemCrc, "\x15"},
      {&kXmodem, &kXmodem1k, "\x15"},
  };
  for (const Case& c : cases) {
    End sending, receiving;
    sending.outbox = &receiving.inbox;
    receiving.outbox = &sending.inbox;
    MadeUpFiles source;
    source.files = {{"", 3000, {}, {}}};
    Collected sink;
    const auto sender = c.sender->sender(sending, source, 115200);
    const auto receiver = c.receiver->receiver(receiving, sink, 115200);
    ASSERT_TRUE(runBoth(*sender, sending, *receiver, receiving)) << c.firstAsks;
    EXPECT_TRUE(sink.whole) << c.firstAsks;
    EXPECT_EQ(sink.data.substr(0, 3000), madeUp(3000)) << c.firstAsks;
    const std::string asks = c.firstAsks;
    EXPECT_EQ(receiving.sent.substr(0, asks.size()), asks) << c.receiver->name << " from " << c.sender->name;
  }
}

}  // namespace
}  // namespace corvane
