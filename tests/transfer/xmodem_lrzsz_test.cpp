// XMODEM against lrzsz over a pseudo-terminal: receiving from `sx -X` and sending to
// `rx -X`, files compared byte for byte, also through a line that spoils and drops bytes.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/linux_file_system.h"
#include "session/edition.h"
#include "session/session.h"
#include "temp_dir.h"
#include "transfer/transfer_driver.h"
#include "transfer/xmodem.h"
#include "xmodem_line_platform.h"
#include "xmodem_peer.h"

namespace corvane {
namespace {

std::string content(std::size_t n) {
  std::string out(n, '\0');
  unsigned seed = 7;
  for (auto& c : out) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return out;
}

std::string padded(std::string file, char filler, std::size_t least = 0) {
  file.resize(std::max(least, (file.size() + 127) / 128 * 128), filler);
  return file;
}

class XmodemWithLrzsz : public ::testing::Test {
 protected:
  TempDir dir{true};
  LinuxFileSystem files;
  LinePlatform platform{files};
  Session session{platform, Edition::current()};

  void openLine(const XmodemPeer& peer) {
    session.state.commParams = {"115200", "N", "8", "1"};
    platform.line().openLine(peer.device() + ":115200,N,8,1");
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.path() / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir.path() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string screen() {
    std::string out;
    for (int r = 1; r <= 24; ++r) {
      for (int c = 1; c <= 80; ++c) out += static_cast<char>(platform.screen().cellChar(r, c));
      out.erase(out.find_last_not_of(' ') + 1);
      out += '\n';
    }
    return out;
  }

  // Receives from `sx -X` what `file` holds; returns what was written.
  std::string receiveFrom(const std::string& file, std::optional<Noise> noise = std::nullopt) {
    write("source.bin", file);
    XmodemPeer peer(dir.path().string(), "sx -X source.bin", noise);
    openLine(peer);
    session.captureSlot = files.open("RECV.BIN", OpenMode::Records);
    session.state.captureOn = true;
    session.state.protocolReceiving = true;
    receiveFile(session, kXmodem);
    session.captureSlot->close();
    session.captureSlot.reset();
    EXPECT_EQ(peer.wait(), 0) << read("peer.log");
    if (noise) {
      EXPECT_GT(peer.spoilt(), 0);
    }
    return read("RECV.BIN");
  }

  // Sends `file` to `rx -X`; returns what rx wrote.
  std::string sendTo(const std::string& file, std::optional<Noise> noise = std::nullopt) {
    write("SEND.BIN", file);
    // rx's own wait for the rest of a block cut short: 3 seconds.
    XmodemPeer peer(dir.path().string(), "rx -X -b -t 30 received.bin", noise);
    openLine(peer);
    session.transmitSlot = files.open("SEND.BIN", OpenMode::Records);
    session.state.transmitting = true;
    session.state.transmission.emplace();
    session.state.transmission->option = 'X';
    EXPECT_EQ(sendFile(session, kXmodem), TransferEnd::Ended) << screen();
    session.transmitSlot->close();
    session.transmitSlot.reset();
    EXPECT_EQ(peer.wait(), 0) << read("peer.log");
    if (noise) {
      EXPECT_GT(peer.spoilt(), 0);
    }
    return read("received.bin");
  }
};

class XmodemLrzszSizes : public XmodemWithLrzsz, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(XmodemLrzszSizes, ReceivedFromSxAsSent) {
  const std::string file = content(GetParam());
  // sx fills the last block with Ctrl-Z.
  EXPECT_EQ(receiveFrom(file), padded(file, 0x1A)) << screen();
  EXPECT_THAT(screen(), ::testing::HasSubstr("***End of File - verified"));
}

TEST_P(XmodemLrzszSizes, SentToRxAsTheBlocksCarryIt) {
  const std::string file = content(GetParam());
  // An empty file still goes as one block of NULs.
  EXPECT_EQ(sendTo(file), padded(file, '\0', 128)) << screen();
}

INSTANTIATE_TEST_SUITE_P(Files, XmodemLrzszSizes, ::testing::Values(0, 1, 128, 256, 300, 65536),
                         [](const auto& c) { return "Bytes" + std::to_string(c.param); });

TEST_F(XmodemWithLrzsz, ReceivedWholeThroughANoisyLine) {
  // Five blocks spoilt, one cut short.
  const std::string file = content(8000);
  EXPECT_EQ(receiveFrom(file, Noise{true, 1500, 5000}), padded(file, 0x1A)) << screen();
}

TEST_F(XmodemWithLrzsz, SentWholeThroughANoisyLine) {
  const std::string file = content(8000);
  EXPECT_EQ(sendTo(file, Noise{false, 1500, 5000}), padded(file, '\0')) << screen();
}

}  // namespace
}  // namespace corvane
