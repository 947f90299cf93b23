// XMODEM against lrzsz over a pseudo-terminal: receiving from `sx -X` and sending to
// `rx -X`, files compared byte for byte, also through a line that spoils and drops bytes;
// the peer's cancel (lrzsz's on SIGINT) and a device that vanishes mid-transfer.
#include <gmock/gmock.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "platform/linux_file_system.h"
#include "platform/scan_codes.h"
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
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) out += static_cast<char>(platform.screen().cellChar(r, c));
      out.erase(out.find_last_not_of(' ') + 1);
      out += '\n';
    }
    return out;
  }

  std::uintmax_t sizeOf(const std::string& name) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(dir.path() / name, error);
    return error ? 0 : size;
  }
  // Runs `transfer` while another thread waits for `progress` (10 seconds at most) and
  // then does `act` to the peer; how long the transfer went on after the act. A transfer
  // that does not end by itself is cancelled with Alt-R after 30 seconds, so that it
  // fails the test instead of holding it up.
  std::chrono::milliseconds actDuring(const std::function<void()>& transfer, const std::function<bool()>& progress,
                                      const std::function<void()>& act) {
    platform.keys().press(platform.clock().now() + 30'000'000, Key::scan(scan::AltR));
    using Clock = std::chrono::steady_clock;
    std::atomic<Clock::rep> actedAt{0};
    std::thread actor([&] {
      const auto limit = Clock::now() + std::chrono::seconds(10);
      while (!progress() && Clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      actedAt = Clock::now().time_since_epoch().count();
      act();
    });
    transfer();
    const auto ended = Clock::now();
    actor.join();
    return std::chrono::duration_cast<std::chrono::milliseconds>(ended - Clock::time_point(Clock::duration(actedAt.load())));
  }
  void startReception() {
    session.captureSlot = files.open("RECV.BIN", OpenMode::Records);
    session.state.captureOn = true;
    session.state.protocolReceiving = true;
  }
  std::string endReception() {
    session.captureSlot->close();
    session.captureSlot.reset();
    return read("RECV.BIN");
  }
  // lrzsz interrupted sends its cancel and ends.
  static void interrupt(const XmodemPeer& peer) {
    const pid_t pid = peer.peerPid();
    EXPECT_GT(pid, 0);
    if (pid > 0) ::kill(pid, SIGINT);
  }
  static int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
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

// Far more than the tests below let go through before they act.
const std::string kLongFile = content(4 << 20);
constexpr std::uintmax_t kActAfter = 20 * 128;

// lrzsz's cancel (ten CANs and ten backspaces, sent when it is interrupted) ends the
// reception at once as cancelled by the sender, without an answer or a NAK.
TEST_F(XmodemWithLrzsz, AnInterruptedSxCancelsTheReception) {
  write("source.bin", kLongFile);
  XmodemPeer peer(dir.path().string(), "sx -X source.bin");
  openLine(peer);
  startReception();
  const auto after = actDuring([&] { receiveFile(session, kXmodem); }, [&] { return sizeOf("RECV.BIN") >= kActAfter; },
                               [&] { interrupt(peer); });
  EXPECT_LT(after, std::chrono::seconds(2)) << screen();
  const std::string shown = screen();
  EXPECT_THAT(shown, ::testing::HasSubstr("***Cancelled by Transmitter"));
  for (const char* text : {"Short Block", "Long  Block", "***Timeout", "<<", "Receiver"})
    EXPECT_THAT(shown, ::testing::Not(::testing::HasSubstr(text))) << text;
  const std::string got = endReception();
  EXPECT_GE(got.size(), kActAfter);
  EXPECT_LT(got.size(), kLongFile.size());
  EXPECT_EQ(got, kLongFile.substr(0, got.size()));
  peer.wait();
}

// socat holds the pseudo-terminal: killed, it takes the device with it. The reception
// ends at once with the line lost, instead of NAKs to a dead line every few seconds.
TEST_F(XmodemWithLrzsz, TheDeviceVanishingEndsTheReceptionAtOnce) {
  write("source.bin", kLongFile);
  XmodemPeer peer(dir.path().string(), "sx -X source.bin", std::nullopt, PtyOwner::Socat);
  openLine(peer);
  startReception();
  const auto after = actDuring([&] { receiveFile(session, kXmodem); }, [&] { return sizeOf("RECV.BIN") >= kActAfter; },
                               [&] { peer.killSocat(); });
  EXPECT_LT(after, std::chrono::seconds(2)) << screen();
  const std::string shown = screen();
  EXPECT_EQ(count(shown, "<<>>"), 1) << shown;
  for (const char* text : {"Short Block", "Long  Block", "***Timeout", "Cancelled"})
    EXPECT_THAT(shown, ::testing::Not(::testing::HasSubstr(text))) << text;
  EXPECT_THAT(shown, ::testing::HasSubstr("Line lost: waiting for it to come back"));
  EXPECT_TRUE(session.state.lineLost);
  EXPECT_FALSE(platform.line().isOpen());
  const std::string got = endReception();
  EXPECT_GE(got.size(), kActAfter);
  EXPECT_LT(got.size(), kLongFile.size());
  EXPECT_EQ(got, kLongFile.substr(0, got.size()));
}

// rx interrupted sends the same cancel: the send stops at once, cancelled by the receiver.
TEST_F(XmodemWithLrzsz, AnInterruptedRxStopsTheSend) {
  write("SEND.BIN", kLongFile);
  XmodemPeer peer(dir.path().string(), "rx -X -b -t 30 received.bin");
  // Right away: rx's first NAK would come before the send and be purged, and rx asks
  // again only after 10 seconds.
  openLine(peer);
  session.transmitSlot = files.open("SEND.BIN", OpenMode::Records);
  session.state.transmitting = true;
  session.state.transmission.emplace();
  session.state.transmission->option = 'X';
  std::optional<TransferEnd> end;
  // rx writes its file through a buffer: some of it on disk means it is well under way.
  const auto after = actDuring([&] { end = sendFile(session, kXmodem); }, [&] { return sizeOf("received.bin") > 0; },
                               [&] { interrupt(peer); });
  EXPECT_LT(after, std::chrono::seconds(2)) << screen();
  EXPECT_EQ(end, TransferEnd::Stopped);
  const std::string shown = screen();
  EXPECT_THAT(shown, ::testing::HasSubstr("***Cancelled by Receiver"));
  EXPECT_THAT(shown, ::testing::HasSubstr("- verified")) << "cancelled in the middle, not before the start";
  EXPECT_THAT(shown, ::testing::Not(::testing::HasSubstr("Re-sending")));
  session.transmitSlot->close();
  session.transmitSlot.reset();
  peer.wait();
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
