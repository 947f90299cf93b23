// The XMODEM state machines driven directly, without a session, a line or a clock: what
// they send and report for the bytes and times they are given, and when they want to be
// told the time again.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "transfer/transfer_files.h"
#include "transfer/xmodem.h"
#include "transfer/xmodem_block.h"

namespace corvane {
namespace {

using Kind = TransferEvent::Kind;

struct RecordingHost : ProtocolHost {
  Bytes sent;
  std::vector<Kind> events;
  int discards = 0;
  void send(ByteView bytes) override { sent.append(bytes); }
  // The position reports (for row 25) are left out here.
  void report(const TransferEvent& event) override {
    if (event.kind != Kind::Progress) events.push_back(event.kind);
  }
  void discardWaiting() override { ++discards; }
  bool cancelPressed() override { return false; }
};

struct MemorySink : FileSink {
  Bytes data;
  bool ended = false;
  std::optional<long> begin(const FileFacts&, bool) override { return 0; }
  void write(ByteView block) override { data.append(block); }
  void end() override { ended = true; }
  void abandon() override {}
};

// A file that must not be used.
struct NoFile : FileSource {
  std::optional<FileFacts> next() override { throw std::logic_error("next asked"); }
  Bytes read(long, std::size_t) override { throw std::logic_error("read"); }
};

// Seconds since midnight: the whole second of the time of day turns with the clock.
TransferTime at(double seconds) { return {static_cast<Micros>(seconds * 1e6), static_cast<int>(seconds)}; }
constexpr Micros kSecond = 1'000'000;

TEST(XmodemReceiverProtocol, AsksWaitsAndTakesABlockThenTheEnd) {
  RecordingHost host;
  MemorySink sink;
  const auto receiver = kXmodem.receiver(host, sink, 9600);
  receiver->start(at(0));
  EXPECT_EQ(host.sent, "\x15");
  EXPECT_EQ(host.discards, 1);
  EXPECT_EQ(receiver->deadline(), ticksToMicros(72));  // a block is waited for 4 seconds
  receiver->tick(at(1));                                // before that, the time changes nothing
  EXPECT_EQ(host.sent, "\x15");

  const Bytes block = xmodem::makeBlock(1, "data");
  receiver->receive(block, at(2));
  EXPECT_EQ(host.sent, "\x15\x06");
  EXPECT_EQ(sink.data, block.substr(3, 128));
  receiver->receive("\x04", at(3));
  EXPECT_EQ(receiver->deadline(), 3 * kSecond + 100'000);  // a lone EOT waits for the line to stay quiet
  EXPECT_FALSE(receiver->finished());
  receiver->tick(at(3.1));
  EXPECT_TRUE(receiver->finished());
  EXPECT_TRUE(sink.ended);
  EXPECT_EQ(host.sent, "\x15\x06\x06");
  EXPECT_EQ(host.events, (std::vector{Kind::Holding, Kind::BlockAccepted, Kind::Acknowledged, Kind::FileEnds}));
}

// After a NAK for what was no block the receiver answers nothing until 10 whole seconds
// of the time of day have turned: what arrives meanwhile is held, and taken as the
// first read after the period.
TEST(XmodemReceiverProtocol, HoldsWhatArrivesWhileThePeriodAfterANakRuns) {
  RecordingHost host;
  MemorySink sink;
  const auto receiver = kXmodem.receiver(host, sink, 9600);
  receiver->start(at(0));
  receiver->receive("+++", at(1));
  EXPECT_EQ(host.sent, "\x15\x15");
  EXPECT_EQ(receiver->deadline(), 9 * kSecond);
  const Bytes block = xmodem::makeBlock(1, "data");
  ASSERT_GE(receiver->readLimit(), 2 * block.size());
  receiver->receive(block, at(5));
  EXPECT_EQ(host.sent, "\x15\x15");
  EXPECT_EQ(receiver->deadline(), 9 * kSecond);
  receiver->tick(at(9.95));
  EXPECT_EQ(receiver->deadline(), 10 * kSecond);
  EXPECT_EQ(host.sent, "\x15\x15");
  EXPECT_EQ(sink.data, "");
  receiver->tick(at(10));
  EXPECT_EQ(host.sent, "\x15\x15\x06");
  EXPECT_EQ(sink.data, block.substr(3, 128));
  EXPECT_EQ(receiver->readLimit(), TransferProtocol::kAll);
}

// The sender's cancel during that period is not held: it is taken once the line has
// stayed quiet after it, without waiting for the period's end.
TEST(XmodemReceiverProtocol, ACancelWhileThePeriodRunsIsTakenOnceTheLineIsQuiet) {
  RecordingHost host;
  MemorySink sink;
  const auto receiver = kXmodem.receiver(host, sink, 9600);
  receiver->start(at(0));
  receiver->receive("+++", at(1));
  receiver->receive("\x18\x18\x18", at(2));
  receiver->receive("\x08\x08\x08", at(2.5));
  EXPECT_EQ(receiver->deadline(), 2 * kSecond + 500'000 + 100'000);
  receiver->tick(at(2.5));
  EXPECT_FALSE(receiver->finished());
  receiver->tick(at(2.75));
  EXPECT_TRUE(receiver->finished());
  EXPECT_EQ(host.sent, "\x15\x15");
  EXPECT_EQ(host.events, (std::vector{Kind::Holding, Kind::Cancelled}));
}

// The terminal loop gives up a send that a failure broke off with a sender made for it.
TEST(XmodemSenderProtocol, ACancelBeforeTheStartTellsTheReceiverAndLeavesTheFileAlone) {
  RecordingHost host;
  NoFile file;
  const auto sender = kXmodem.sender(host, file, 9600);
  sender->cancel(at(0));
  EXPECT_TRUE(sender->finished());
  EXPECT_EQ(host.sent, "\x18");
  EXPECT_EQ(host.events, std::vector{Kind::Cancelled});
}

}  // namespace
}  // namespace corvane
