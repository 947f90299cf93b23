// YMODEM batches against lrzsz's sb and rb over a pseudo-terminal, both ways: every
// file compared byte for byte with its name, length and time; also through a line that
// spoils and drops bytes, where the batch arrives whole or the transfer says it failed.
#include "lrzsz_transfer_fixture.h"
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
