// XMODEM-CRC ("=C") and XMODEM-1K ("=K") against lrzsz's sx and rx over a
// pseudo-terminal, both ways, for files around the block sizes and a large one: what
// arrives is the file as its blocks carry it (filled up to whole 128-byte blocks).
#include "lrzsz_transfer_fixture.h"
#include "transfer/xmodem.h"

namespace corvane {
namespace {

enum class Way { Receive, Send };

struct CrcCase {
  const char* name;
  const ProtocolKind* protocol;
  Way way;
  const char* peer;  // the lrzsz command, the file named after it
  char filler;       // what fills the last block up
  std::vector<std::size_t> sizes;
};

std::string padded(std::string file, char filler) {
  file.resize(std::max<std::size_t>(128, (file.size() + 127) / 128 * 128), filler);
  return file;
}

const std::vector<std::size_t> kAround{1, 127, 128, 1024, 1025};
const std::vector<std::size_t> kAroundAndLarge{1, 127, 128, 1024, 1025, 1 << 20};

class XmodemCrcWithLrzsz : public LrzszTransfer, public ::testing::WithParamInterface<CrcCase> {};

TEST_P(XmodemCrcWithLrzsz, EveryFileArrivesAsItsBlocksCarryIt) {
  const CrcCase& c = GetParam();
  for (const std::size_t size : c.sizes) {
    const std::string file = randomBytes(size, static_cast<unsigned>(size));
    // The program makes the name as typed; rx as given.
    const std::string gotName = c.way == Way::Receive ? "GOT.BIN" : "got.bin";
    std::filesystem::remove(dir.path() / gotName);
    if (c.way == Way::Receive) {
      write("source.bin", file);
      XmodemPeer peer(dir.path().string(), std::string(c.peer) + " source.bin");
      openLine(peer.device());
      session.captureSlot = files.open("GOT.BIN", OpenMode::Records);
      session.state.captureOn = session.state.protocolReceiving = true;
      receiveFile(session, *c.protocol);
      session.captureSlot->close();
      session.captureSlot.reset();
      EXPECT_EQ(peer.wait(), 0) << read("peer.log");
      EXPECT_THAT(screen(), ::testing::HasSubstr("***End of File - verified")) << size;
    } else {
      write("SEND.BIN", file);
      XmodemPeer peer(dir.path().string(), std::string(c.peer) + " got.bin");
      openLine(peer.device());
      session.transmitSlot = files.open("SEND.BIN", OpenMode::Records);
      startSend('C');
      EXPECT_EQ(sendFile(session, *c.protocol), TransferEnd::Ended) << size << screen();
      session.transmitSlot->close();
      session.transmitSlot.reset();
      EXPECT_EQ(peer.wait(), 0) << read("peer.log");
    }
    const std::string got = read(gotName), expected = padded(file, c.filler);
    EXPECT_TRUE(got == expected) << size << " bytes: got " << got.size() << ", differing from byte "
                                 << std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first - got.begin();
    platform.line().closeLine();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lrzsz, XmodemCrcWithLrzsz,
    ::testing::Values(
        // sx answers the 'C' with CRC blocks, and with -k sends 1024-byte ones.
        CrcCase{"CrcFromSx", &kXmodemCrc, Way::Receive, "sx", 0x1A, kAround},
        CrcCase{"CrcFrom1kSx", &kXmodemCrc, Way::Receive, "sx -k", 0x1A, kAroundAndLarge},
        CrcCase{"CrcToRxAskingForCrc", &kXmodemCrc, Way::Send, "rx -c -t 30", '\0', kAround},
        // rx without -c asks with NAK: the checksum's blocks.
        CrcCase{"CrcToRxAskingForTheChecksum", &kXmodemCrc, Way::Send, "rx -t 30", '\0', kAround},
        CrcCase{"OneKToRx", &kXmodem1k, Way::Send, "rx -c -t 30", '\0', kAroundAndLarge}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace corvane
