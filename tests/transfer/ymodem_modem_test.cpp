// YMODEM through the built-in modem to a telnet host on 127.0.0.1 that runs lrzsz's sb
// and rb (the loopback telnet server's "run"): files of 0xFF (telnet's IAC), 0x18 (CAN)
// and XON/XOFF bytes arrive whole both ways.
#include <poll.h>

#include <filesystem>

#include <gmock/gmock.h>

#include "platform/headless/recording_bell.h"
#include "platform/headless/recording_printers.h"
#include "platform/headless/scripted_keyboard.h"
#include "platform/linux_clock.h"
#include "platform/linux_file_system.h"
#include "platform/modem/modem_line.h"
#include "platform/platform.h"
#include "session/edition.h"
#include "session/session.h"
#include "support/loopback_telnet_server.h"
#include "temp_dir.h"
#include "transfer/transfer_driver.h"
#include "transfer/ymodem.h"

namespace corvane {
namespace {

using testing::LoopbackTelnetServer;

// The program's platform with the built-in modem as its line.
class ModemPlatform : public Platform {
 public:
  explicit ModemPlatform(FileSystem& files) : files_(files) {}
  SerialLine& line() override { return line_; }
  Screen& screen() override { return screen_; }
  Keyboard& keyboard() override { return keys_; }
  Printers& printers() override { return printers_; }
  Speaker& speaker() override { return speaker_; }
  Clock& clock() override { return clock_; }
  FileSystem& files() override { return files_; }
  std::optional<Key> pollKey() override { return keys_.pollKey(); }
  // Waits for traffic or the nearer deadline, then lets the line work. The modem's own service
  // deadline replaces the caller's when it is sooner or the caller gave none.
  void idle(std::optional<Micros> deadline) override {
    if (auto due = line_.serviceDeadline(); due && (!deadline || *due < *deadline)) deadline = due;
    // A deadline already past gives 0, so poll returns at once; with no deadline the wait is 100
    // ms. The microseconds are rounded up to poll's milliseconds: 1500 becomes 2, and 1 becomes 1
    // instead of a 0 that would spin.
    const Micros left = deadline ? std::max<Micros>(0, *deadline - clock_.now()) : 100'000;
    // With neither direction wanted, or no descriptor, poll gets no entries and merely sleeps.
    pollfd p{line_.descriptor(), static_cast<short>((line_.wantsInput() ? POLLIN : 0) | (line_.wantsOutput() ? POLLOUT : 0)), 0};
    ::poll(&p, p.fd >= 0 && p.events ? 1 : 0, static_cast<int>((left + 999) / 1000));
    // Runs after a timeout too, as the line may be due by the clock alone.
    line_.service();
  }

 private:
  // Members are built in the order they stand, so the clock comes ahead of those that are handed
  // it.
  LinuxClock clock_;
  ModemLine line_{clock_, *this};
  Screen screen_;
  ScriptedKeyboard keys_{clock_};
  RecordingPrinters printers_{clock_};
  RecordingBell bell_{clock_};
  Speaker speaker_{bell_, clock_, *this};
  FileSystem& files_;
};

// The bytes depend on the index alone, so the tests call this again to get what they compare with.
// The picks from kinds start 0, 7, 6, 6, 5, 4, giving FF 0D 18 18 FF FF, and repeat after 24
// bytes.
std::string awkwardBytes(std::size_t n) {
  const char kinds[] = {'\xFF', '\x18', '\x11', '\x13', '\xFF', '\xFF', '\x18', '\x0D'};
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = kinds[(i * 7 + i / 3) % sizeof kinds];
  return out;
}

class YmodemOverTheModem : public ::testing::Test {
 protected:
  TempDir dir{true};
  LinuxFileSystem files;
  ModemPlatform platform{files};
  Session session{platform, Edition::current()};

  YmodemOverTheModem() {
    std::filesystem::create_directories(dir.path() / "host");
    std::filesystem::create_directories(dir.path() / "mine");
  }
  // Dials the host and has it run `program`; the line is then the program's.
  void connect(LoopbackTelnetServer& server) {
    server.start();
    session.state.commParams = {"115200", "N", "8", "1"};
    SerialLine& line = platform.line();
    line.openLine("MODEM:115200,N,8,1");
    // E0 turns off the modem's command echo, S6=0 its wait before dialling.
    line.sendBytes("ATE0S6=0DT127.0.0.1:" + std::to_string(server.port()) + "\r");
    ASSERT_TRUE(receiveUntil("\x1b[0m\r\n"));
    line.sendBytes("run\r");
    // The echo of the command is read off here, so the transfer does not get it as data.
    ASSERT_TRUE(receiveUntil("run\r"));
  }
  // Gathers all reads into one string, so text split between them is still found. Gives up after
  // 10 seconds; idle keeps the modem served meanwhile.
  bool receiveUntil(const std::string& wanted) {
    std::string got;
    const Micros limit = platform.clock().now() + 10'000'000;
    while (got.find(wanted) == std::string::npos && platform.clock().now() < limit) {
      if (const std::size_t n = platform.line().pendingCount()) {
        got += platform.line().receiveBytes(n);
        continue;
      }
      platform.idle(platform.clock().now() + 50'000);
    }
    return got.find(wanted) != std::string::npos;
  }
  std::string screen() {
    std::string out;
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) out += static_cast<char>(platform.screen().cellChar(r, c));
      // A blank row is trimmed back to the newline of the row above. For a blank first row npos +
      // 1 wraps to 0, which empties the string.
      out.erase(out.find_last_not_of(' ') + 1);
      out += '\n';
    }
    return out;
  }
};

// With 1024-byte blocks: less than one, exactly one, and 68 with 368 bytes over.
const std::vector<std::size_t> kSizes{1, 1024, 70000};

TEST_F(YmodemOverTheModem, FromTheHostsSb) {
  std::string names;
  for (std::size_t size : kSizes) {
    const std::string name = "h" + std::to_string(size) + ".bin";
    writeFile((dir.path() / "host" / name).string(), awkwardBytes(size));
    names += " " + name;
  }
  LoopbackTelnetServer::Options options;
  options.program = "cd host && exec sb" + names + " 2>/dev/null";
  LoopbackTelnetServer server(options);
  connect(server);
  receiveBatch(session, kYmodem, "A:MINE");
  EXPECT_THAT(screen(), ::testing::HasSubstr("***End of Batch"));
  for (std::size_t size : kSizes) {
    const std::string name = "h" + std::to_string(size) + ".bin";
    EXPECT_TRUE(readFile((dir.path() / "mine" / name).string()) == awkwardBytes(size)) << name;
  }
}

TEST_F(YmodemOverTheModem, ToTheHostsRb) {
  for (std::size_t size : kSizes)
    writeFile((dir.path() / "mine" / ("m" + std::to_string(size) + ".bin")).string(), awkwardBytes(size));
  LoopbackTelnetServer::Options options;
  options.program = "cd host && exec rb -t 30 2>/dev/null";
  LoopbackTelnetServer server(options);
  connect(server);
  // The state of a running YMODEM send, set by hand; emplace() must come before option, which
  // lives in the object it creates.
  session.state.transmitting = true;
  session.state.transmission.emplace();
  session.state.transmission->option = 'Y';
  EXPECT_EQ(sendBatch(session, kYmodem, "A:MINE\\*.BIN"), TransferEnd::Ended) << screen();
  // rb is a process of its own, so its files are read only once the server counts a program run.
  ASSERT_TRUE(server.waitFor([](const auto& s) { return s.programsRun > 0; }));
  for (std::size_t size : kSizes) {
    const std::string name = "m" + std::to_string(size) + ".bin";
    EXPECT_TRUE(readFile((dir.path() / "host" / name).string()) == awkwardBytes(size)) << name;
  }
}

}  // namespace
}  // namespace corvane
