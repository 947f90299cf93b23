// The batch receivers (ZMODEM, YMODEM, YMODEM-g) fed by a hostile sender: chunks of the
// input at times the input chooses, whatever they hold (broken headers and subpackets,
// wrong positions and CRCs, stray cancels, nothing at all), with the time-outs run as
// they fall due. The receiver keeps its file calls in order (data only inside a file
// begun, a file ended or abandoned before the next begins), never writes more than was
// sent, and always ends: cancelled, failed or finished once the sender falls silent.
#include <memory>

#include "fuzz_input.h"
#include "transfer/protocol.h"
#include "transfer/transfer_files.h"
#include "transfer/ymodem.h"
#include "transfer/zmodem.h"

using namespace corvane;

namespace {

class CheckingSink final : public FileSink {
 public:
  std::optional<long> begin(const FileFacts&, bool) override {
    FUZZ_CHECK(!open_);
    open_ = true;
    return 0;
  }
  void write(ByteView block) override {
    FUZZ_CHECK(open_);
    written += block.size();
  }
  void end() override {
    FUZZ_CHECK(open_);
    open_ = false;
  }
  void abandon() override { open_ = false; }

  std::size_t written = 0;

 private:
  bool open_ = false;
};

class QuietHost final : public ProtocolHost {
 public:
  void send(ByteView bytes) override { sent += bytes.size(); }
  void report(const TransferEvent&) override {}
  void discardWaiting() override {}
  bool cancelPressed() override { return false; }

  std::size_t sent = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::uint8_t choice = input.byte();
  CheckingSink sink;
  QuietHost host;
  const ProtocolKind& kind = choice % 3 == 0 ? kZmodem : choice % 3 == 1 ? kYmodem : kYmodemG;
  std::unique_ptr<TransferProtocol> receiver = kind.receiver(host, sink, 115200);

  TransferTime at{0, 0};
  const auto advance = [&](Micros by) {
    at.now += by;
    at.secondOfDay = static_cast<int>((at.now / 1'000'000) % 86400);
  };
  const auto runDueTicks = [&] {
    for (int i = 0; i < 8 && !receiver->finished(); ++i) {
      const std::optional<Micros> due = receiver->deadline();
      if (!due || *due > at.now) break;
      receiver->tick(at);
    }
  };
  std::size_t delivered = 0;
  receiver->start(at);
  while (!input.empty() && !receiver->finished()) {
    advance(Micros{input.byte()} * 20'000);  // up to 5 s between pieces
    runDueTicks();
    if (receiver->finished()) break;
    Bytes chunk = input.chunk();
    delivered += chunk.size();
    // The receiver takes what it says it takes; the rest waits for its next call.
    std::size_t offset = 0;
    for (int rounds = 0; offset < chunk.size() && rounds < 100000 && !receiver->finished(); ++rounds) {
      const std::size_t limit = receiver->readLimit();
      if (limit == 0) {
        runDueTicks();
        advance(100'000);
        continue;
      }
      const std::size_t n = std::min(limit, chunk.size() - offset);
      receiver->receive(ByteView(chunk).substr(offset, n), at);
      offset += n;
    }
  }
  FUZZ_CHECK(sink.written <= delivered);
  // The sender silent from here: the receiver gives up within its time-outs.
  for (int i = 0; i < 10000 && !receiver->finished(); ++i) {
    const std::optional<Micros> due = receiver->deadline();
    FUZZ_CHECK(due.has_value());
    at.now = std::max(at.now, *due);
    advance(0);
    receiver->tick(at);
  }
  FUZZ_CHECK(receiver->finished());
  return 0;
}
