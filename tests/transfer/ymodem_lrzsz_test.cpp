// YMODEM batches against lrzsz's sb and rb over a pseudo-terminal, both ways: every
// file compared byte for byte with its name, length and time; also through a line that
// spoils and drops bytes, where the batch arrives whole or the transfer says it failed.
#include <atomic>
#include <functional>
#include <thread>

#include "lrzsz_transfer_fixture.h"
#include "platform/scan_codes.h"
#include "transfer/ymodem.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;

// The sizes around the block sizes, and a large file.
const std::vector<std::size_t> kSizes{0, 1, 127, 128, 1024, 1025, 1 << 20};

std::string nameOf(std::size_t size) { return "f" + std::to_string(size) + ".bin"; }

class YmodemWithLrzsz : public LrzszTransfer {
 protected:
  void writeBatch(const std::string& sub, const std::vector<std::size_t>& sizes) {
    for (std::size_t i = 0; i < sizes.size(); ++i)
      write(sub + "/" + nameOf(sizes[i]), randomBytes(sizes[i], static_cast<unsigned>(i + 1)),
            1'000'000'000 + static_cast<std::time_t>(i) * 1000);
  }
  void expectBatch(const std::string& from, const std::string& to, const std::vector<std::size_t>& sizes) {
    for (std::size_t size : sizes) {
      const std::string name = nameOf(size);
      ASSERT_TRUE(exists(to + "/" + name)) << name << "\n" << screen();
      EXPECT_EQ(read(to + "/" + name), read(from + "/" + name)) << name;
      EXPECT_EQ(mtimeOf(to + "/" + name), mtimeOf(from + "/" + name)) << name;
    }
  }
  // Receives what `sb` sends from out/ into in/; whether the driver saw the batch end.
  void receiveFromSb(const std::vector<std::size_t>& sizes, std::optional<Noise> noise = std::nullopt) {
    std::string names;
    for (std::size_t size : sizes) names += " " + nameOf(size);
    XmodemPeer peer((dir.path() / "out").string(), "sb" + names, noise);
    openLine(peer.device());
    receiveBatch(session, kYmodem, "A:IN");
    peer.wait();
  }
  void sendToRb(ByteView pattern, std::optional<Noise> noise = std::nullopt, TransferEnd expected = TransferEnd::Ended) {
    XmodemPeer peer((dir.path() / "in").string(), "rb -t 30", noise);
    openLine(peer.device());
    startSend('Y');
    const TransferEnd end = sendBatch(session, kYmodem, pattern);
    if (!noise) {
      EXPECT_EQ(end, expected) << screen();
    }
    peer.wait();
  }
};

TEST_F(YmodemWithLrzsz, ABatchFromSbArrivesWithNamesLengthsAndTimes) {
  writeBatch("out", kSizes);
  receiveFromSb(kSizes);
  expectBatch("out", "in", kSizes);
  EXPECT_EQ(entries("in").size(), kSizes.size());
  const std::string shown = screen();
  EXPECT_THAT(shown, HasSubstr("***End of Batch"));
  EXPECT_THAT(shown, HasSubstr("f1048576.bin: 1048576 bytes in"));
}

TEST_F(YmodemWithLrzsz, ABatchSentToRbArrivesWithNamesLengthsAndTimes) {
  writeBatch("out", kSizes);
  sendToRb("A:OUT\\*.BIN");
  expectBatch("out", "in", kSizes);
  EXPECT_EQ(entries("in").size(), kSizes.size());
}

TEST_F(YmodemWithLrzsz, OneFileNamedIsABatchOfOne) {
  write("out/single.dat", randomBytes(3000));
  sendToRb("A:OUT\\SINGLE.DAT");
  EXPECT_EQ(entries("in"), std::vector<std::string>{"single.dat"});
  EXPECT_EQ(read("in/single.dat"), read("out/single.dat"));
}

// A file already in the directory stays as it was: the new one arrives beside it.
TEST_F(YmodemWithLrzsz, AFileAlreadyThereIsNotOverwritten) {
  writeBatch("out", {1025});
  write("in/" + nameOf(1025), "mine");
  receiveFromSb({1025});
  EXPECT_EQ(read("in/" + nameOf(1025)), "mine");
  EXPECT_EQ(read("in/" + nameOf(1025) + ".1"), read("out/" + nameOf(1025)));
  EXPECT_THAT(screen(), HasSubstr("exists: received as " + nameOf(1025) + ".1"));
}

struct NoisyCase {
  const char* name;
  Noise noise;
};

class YmodemNoisyLine : public YmodemWithLrzsz, public ::testing::WithParamInterface<NoisyCase> {};

// Whole, or said to have failed: never a file that differs without a word.
TEST_P(YmodemNoisyLine, TheBatchArrivesWholeOrTheTransferSaysItFailed) {
  const std::vector<std::size_t> sizes{3000, 9000};
  writeBatch("out", sizes);
  const Noise noise = GetParam().noise;
  if (noise.towardsProgram) {
    receiveFromSb(sizes, noise);
  } else {
    sendToRb("A:OUT\\*.BIN", noise);
  }
  const std::string shown = screen();
  bool failed = shown.find("***End of Batch") == std::string::npos;
  if (!failed) {
    for (std::size_t size : sizes) EXPECT_EQ(read("in/" + nameOf(size)), read("out/" + nameOf(size))) << size;
  } else {
    EXPECT_THAT(shown, ::testing::AnyOf(HasSubstr("Cancelled"), HasSubstr("***Too many errors"),
                                        HasSubstr("No answer")));
  }
}

INSTANTIATE_TEST_SUITE_P(Both, YmodemNoisyLine,
                         ::testing::Values(NoisyCase{"TowardsTheProgram", Noise{true, 2500, 7000}},
                                           NoisyCase{"TowardsTheOtherSide", Noise{false, 2500, 7000}}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Alt-R or Alt-T pressed once the transfer is well under way: the flag is set by another
// thread watching the files, and the key comes at the protocol's next look.
class KeyOnCue : public LinePlatform {
 public:
  using LinePlatform::LinePlatform;
  std::atomic<bool> press{false};
  int code = scan::AltR;
  std::optional<Key> pollKey() override {
    if (press.exchange(false)) return Key::scan(code);
    return LinePlatform::pollKey();
  }
};

class YmodemCancelled : public LrzszTransfer {
 protected:
  KeyOnCue cue{files};
  Session cueSession{cue, Edition::current()};

  // Presses the key once `path` holds `bytes`, while `transfer` runs.
  void pressWhen(const std::string& path, std::uintmax_t bytes, const std::function<void()>& transfer) {
    std::atomic<bool> over{false};
    std::thread watcher([&] {
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      auto size = [&] {
        std::error_code error;
        const std::uintmax_t n = std::filesystem::file_size(dir.path() / path, error);
        return error ? 0 : n;
      };
      while (!over && std::chrono::steady_clock::now() < limit && size() < bytes)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      cue.press = true;
    });
    transfer();
    over = true;
    watcher.join();
  }
  std::string cueScreen() {
    std::string out;
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) out += static_cast<char>(cue.screen().cellChar(r, c));
      out.erase(out.find_last_not_of(' ') + 1);
      out += '\n';
    }
    return out;
  }
};

// The other side is told (lrzsz ends with an error), the part received is kept and
// named on the screen.
TEST_F(YmodemCancelled, AltRStopsTheReceptionAndKeepsThePart) {
  const std::string file = randomBytes(8 << 20);
  write("out/big.bin", file);
  XmodemPeer peer((dir.path() / "out").string(), "sb big.bin");
  cueSession.state.commParams = {"115200", "N", "8", "1"};
  cue.line().openLine(peer.device() + ":115200,N,8,1");
  pressWhen("in/big.bin", 64 * 1024, [&] { receiveBatch(cueSession, kYmodem, "A:IN"); });
  EXPECT_NE(peer.wait(), 0) << "sb was told";
  const std::string shown = cueScreen();
  EXPECT_THAT(shown, ::testing::HasSubstr("***Cancelled by Receiver"));
  EXPECT_THAT(shown, ::testing::HasSubstr("***big.bin kept incomplete"));
  const std::string part = read("in/big.bin");
  EXPECT_GE(part.size(), 64u * 1024);
  EXPECT_LT(part.size(), file.size());
  EXPECT_TRUE(part == file.substr(0, part.size()));
}

// (rb is not waited for: it takes the CANs only between blocks, and may first wait out
// its own retries.)
TEST_F(YmodemCancelled, AltTStopsTheSend) {
  write("out/big.bin", randomBytes(8 << 20));
  XmodemPeer peer((dir.path() / "in").string(), "rb -t 30");
  cueSession.state.commParams = {"115200", "N", "8", "1"};
  cue.line().openLine(peer.device() + ":115200,N,8,1");
  cue.code = scan::AltT;
  cueSession.state.transmitting = true;
  cueSession.state.transmission.emplace();
  cueSession.state.transmission->option = 'Y';
  std::optional<TransferEnd> end;
  // rb writes through a buffer: some of it on disk means the send is well under way.
  pressWhen("in/big.bin", 1, [&] { end = sendBatch(cueSession, kYmodem, "A:OUT\\BIG.BIN"); });
  EXPECT_EQ(end, TransferEnd::Stopped);
  EXPECT_THAT(cueScreen(), ::testing::HasSubstr("***Cancelled by Transmitter"));
}

}  // namespace
}  // namespace corvane
