// The built-in modem against real peers on 127.0.0.1: the loopback telnet server (in
// this process) and plain TCP listeners. The idle wait here is the platform's in small:
// poll() on what the line asks to be watched, until its own deadline.
#include "platform/modem/modem_line.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "eventually.h"
#include "loopback_port.h"
#include "platform/failure.h"
#include "platform/headless/virtual_clock.h"
#include "platform/linux_clock.h"
#include "support/hostile_telnet_host.h"
#include "support/loopback_telnet_server.h"

namespace corvane {
namespace {

using testing::HostileTelnetHost;
using testing::LoopbackTelnetServer;

class LinePoll : public Idle {
 public:
  LinePoll(const Clock& clock) : clock_(clock) {}
  ModemLine* line = nullptr;
  void idle(std::optional<Micros> deadline) override {
    std::optional<Micros> wake = deadline;
    if (auto due = line->serviceDeadline(); due && (!wake || *due < *wake)) wake = due;
    Micros left = wake ? std::max<Micros>(0, *wake - clock_.now()) : 100'000;
    pollfd p{line->descriptor(), static_cast<short>((line->wantsInput() ? POLLIN : 0) | (line->wantsOutput() ? POLLOUT : 0)), 0};
    ::poll(&p, p.fd >= 0 && p.events ? 1 : 0, static_cast<int>((left + 999) / 1000));
    ++polls;
    line->service();
    mostHeldForPeer = std::max(mostHeldForPeer, line->heldForPeer());
  }
  std::uint64_t polls = 0;
  std::size_t mostHeldForPeer = 0;

 private:
  const Clock& clock_;
};


LoopbackTelnetServer::Options refusingAtFirst() {
  LoopbackTelnetServer::Options o;
  o.listenNow = false;
  return o;
}

LoopbackTelnetServer::Options sending(std::string file) {
  LoopbackTelnetServer::Options o;
  o.fileToSend = std::move(file);
  return o;
}

LoopbackTelnetServer::Options raw(std::string greeting) {
  LoopbackTelnetServer::Options o;
  o.negotiate = false;
  o.greeting = std::move(greeting);
  return o;
}

class ModemLineTest : public ::testing::Test {
 protected:
  ModemLineTest() { idle.line = &line; }
  void open(const char* spec = "MODEM:115200,N,8,1,CS,DS") { line.openLine(spec); }

  // Everything received until `wanted` has come (or 10 seconds passed).
  std::string receiveUntil(std::string_view wanted) {
    const Micros limit = clock.now() + 10'000'000;
    while (received_.find(wanted) == std::string::npos && clock.now() < limit) {
      if (std::size_t n = line.pendingCount()) {
        received_ += line.receiveBytes(n);
        continue;
      }
      idle.idle(clock.now() + 100'000);
    }
    std::string out;
    std::size_t end = received_.find(wanted);
    end = end == std::string::npos ? received_.size() : end + wanted.size();
    out = received_.substr(0, end);
    received_.erase(0, end);
    return out;
  }
  // Exactly n bytes of data (10 seconds at most).
  std::string receiveCount(std::size_t n) {
    const Micros limit = clock.now() + 10'000'000;
    while (received_.size() < n && clock.now() < limit) {
      if (std::size_t k = line.pendingCount()) {
        received_ += line.receiveBytes(k);
        continue;
      }
      idle.idle(clock.now() + 100'000);
    }
    std::string out = received_.substr(0, n);
    received_.erase(0, out.size());
    return out;
  }
  // Waits for the server to have seen something, keeping the modem at work meanwhile.
  bool serverSaw(const LoopbackTelnetServer& server, const std::function<bool(const LoopbackTelnetServer::Seen&)>& what) {
    const Micros limit = clock.now() + 10'000'000;
    while (!what(server.seen())) {
      if (clock.now() > limit) return false;
      idle.idle(clock.now() + 20'000);
    }
    return true;
  }
  void pause(Micros micros) { waitUntil(idle, clock, clock.now() + micros); }
  // Keeps the modem at work, the program taking all it receives, until `done` (20
  // seconds at most); a busy program never waits.
  bool workUntil(const std::function<bool()>& done, bool busy = false) {
    const Micros limit = clock.now() + 20'000'000;
    while (!done()) {
      if (clock.now() > limit) return false;
      if (std::size_t n = line.pendingCount()) received_ += line.receiveBytes(n);
      idle.mostHeldForPeer = std::max(idle.mostHeldForPeer, line.heldForPeer());
      if (!busy) idle.idle(clock.now() + 20'000);
    }
    return true;
  }
  // Without the dial-tone wait (S6=0), which only stands between these tests and the answer.
  std::string dialTo(int port) { return "ATS6=0DT127.0.0.1:" + std::to_string(port) + "\r"; }

  LinuxClock clock;
  LinePoll idle{clock};
  ModemLine line{clock, idle};
  std::string received_;
};

TEST_F(ModemLineTest, CommandsAreEchoedAndAnswered) {
  open();
  line.sendBytes("AT\r");
  EXPECT_EQ(receiveUntil("OK\r\n"), "AT\r\r\nOK\r\n");
  line.sendBytes("xyz ATE0\r");
  EXPECT_EQ(receiveUntil("OK\r\n"), "xyz ATE0\r\r\nOK\r\n") << "what comes before AT is no command";
  line.sendBytes("ATV0\rATS7?\rATFOO\r");
  EXPECT_EQ(receiveUntil("4\r"), "0\r\r030\r0\r4\r");
  line.sendBytes("ATZ\rat\r");
  EXPECT_EQ(receiveUntil("OK\r\nat\r\r\nOK\r\n"), "\r\nOK\r\nat\r\r\nOK\r\n") << "echo and words back after ATZ";
  line.sendBytes("ATO\r");
  EXPECT_EQ(receiveUntil("CARRIER\r\n"), "ATO\r\r\nNO CARRIER\r\n");
}

TEST_F(ModemLineTest, DialsTheTelnetServerWhichSeesABbsTerminal) {
  LoopbackTelnetServer server({});
  server.start();
  open();
  line.sendBytes("ATE0\r");
  receiveUntil("OK\r\n");
  line.sendBytes(dialTo(server.port()));
  EXPECT_FALSE(line.connected()) << "the dial does not wait for the connection";
  EXPECT_EQ(receiveUntil("\r\n"), "\r\n");
  EXPECT_EQ(receiveUntil("\r\n"), "CONNECT 115200\r\n");
  EXPECT_EQ(receiveUntil("\r\n"), LoopbackTelnetServer::Options{}.greeting) << "no telnet bytes among the data";
  ASSERT_TRUE(serverSaw(server, [](const auto& s) { return s.width == 80 && !s.terminalType.empty(); }));
  const auto seen = server.seen();
  EXPECT_EQ(seen.terminalType, "ANSI");
  EXPECT_EQ(seen.height, 24);
  EXPECT_TRUE(seen.clientBinary);
  EXPECT_TRUE(seen.clientTookEcho);
  line.sendBytes("hello \xff\xfe\r");
  EXPECT_EQ(receiveUntil("\r"), "hello \xff\xfe\r") << "echoed by the server, 0xFF through IAC doubling";
  line.sendBytes("bye\r");
  EXPECT_EQ(receiveUntil("NO CARRIER\r\n"), "bye\r\r\nNO CARRIER\r\n") << "the remote closing it";
  EXPECT_FALSE(line.connected());
}

TEST_F(ModemLineTest, EscapeWithGuardTimesThenBackOnLineAndHangUp) {
  LoopbackTelnetServer server({});
  server.start();
  open();
  line.sendBytes(dialTo(server.port()));
  receiveUntil("\x1b[0m\r\n");
  line.sendBytes("a+++b");
  EXPECT_EQ(receiveUntil("a+++b"), "a+++b") << "pluses among data are data";
  pause(1'100'000);
  const Micros escaped = clock.now();
  line.sendBytes("+++");
  EXPECT_TRUE(line.onLine()) << "not before the guard time after";
  EXPECT_EQ(receiveUntil("+++"), "+++") << "the pluses went to the server too";
  EXPECT_EQ(receiveUntil("OK\r\n"), "\r\nOK\r\n");
  // However long the echo took on a loaded machine: the answer is the guard time late.
  EXPECT_GE(clock.now() - escaped, 1'000'000) << "not before the guard time after";
  EXPECT_FALSE(line.onLine());
  EXPECT_TRUE(line.connected());
  line.sendBytes("ATO\r");
  EXPECT_EQ(receiveUntil("CONNECT 115200\r\n"), "ATO\r\r\nCONNECT 115200\r\n") << "the command line went to the modem, not the server";
  line.sendBytes("x");
  EXPECT_EQ(receiveUntil("x"), "x");
  pause(1'100'000);
  line.sendBytes("+++");
  receiveUntil("OK\r\n");
  line.sendBytes("ATH\r");
  EXPECT_EQ(receiveUntil("OK\r\n"), "ATH\r\r\nOK\r\n");
  EXPECT_FALSE(line.connected());
}

// A program that never waits (it polls the queue in a loop) still gets its bytes out:
// what is gathered for the peer goes once its time is up.
TEST_F(ModemLineTest, BytesSentByABusyProgramStillReachThePeer) {
  LoopbackTelnetServer server({});
  server.start();
  open();
  line.sendBytes(dialTo(server.port()));
  receiveUntil("\x1b[0m\r\n");
  line.sendBytes("z");
  std::string got;
  const Micros limit = clock.now() + 5'000'000;
  while (got.find('z') == std::string::npos && clock.now() < limit) {
    if (std::size_t n = line.pendingCount()) got += line.receiveBytes(n);
  }
  EXPECT_EQ(got, "z") << "echoed by the server without a single idle wait";
}

TEST_F(ModemLineTest, RefusedIsBusyUntilTheHostAnswers) {
  LoopbackTelnetServer server(refusingAtFirst());
  open();
  line.sendBytes(dialTo(server.port()));
  EXPECT_EQ(receiveUntil("BUSY\r\n"), dialTo(server.port()) + "\r\nBUSY\r\n");
  const int nobody = unusedLoopbackPort();
  line.sendBytes(dialTo(nobody));
  EXPECT_EQ(receiveUntil("BUSY\r\n"), dialTo(nobody) + "\r\nBUSY\r\n");
  server.listen();
  server.start();
  line.sendBytes(dialTo(server.port()));
  EXPECT_NE(receiveUntil("CONNECT 115200\r\n").find("CONNECT"), std::string::npos);
}

TEST_F(ModemLineTest, ClosingTheLineHangsUpAndSaysNoCarrierOnceOpenAgain) {
  LoopbackTelnetServer server({});
  server.start();
  open();
  line.sendBytes(dialTo(server.port()));
  receiveUntil("\x1b[0m\r\n");
  line.closeLine();
  EXPECT_FALSE(line.connected());
  EXPECT_THROW(line.sendBytes("x"), Failure);
  open();
  EXPECT_EQ(receiveUntil("CARRIER\r\n"), "\r\nNO CARRIER\r\n");
  line.closeLine();
  open();
  line.sendBytes("AT\r");
  EXPECT_EQ(receiveUntil("OK\r\n"), "AT\r\r\nOK\r\n") << "said once";
}

// While a transfer watches the carrier, a host that closes or resets the connection is
// the line lost: what the host sent before still comes, then the failure, and no
// "NO CARRIER" among the data; sends fail too, so nothing reaches the modem's commands.
// Once the watch ends the modem is on-hook and takes commands.
struct CarrierLossCase {
  const char* name;
  bool reset;  // a RST in the middle of an XMODEM block, else a close after "bye"
};

class ModemCarrierLoss : public ModemLineTest, public ::testing::WithParamInterface<CarrierLossCase> {};

TEST_P(ModemCarrierLoss, WhileWatchedIsTheLineLostAndNoText) {
  LoopbackTelnetServer::Options options = sending(std::string(1024, 'x'));
  options.resetAfterBlocks = 2;
  LoopbackTelnetServer server(options);
  server.start();
  open();
  line.sendBytes(dialTo(server.port()));
  receiveUntil(LoopbackTelnetServer::Options{}.greeting);
  line.watchCarrier(true);
  if (GetParam().reset) {
    line.sendBytes("send\r");
    receiveUntil("receive now.\r\n");
    line.sendBytes("\x15");
    ASSERT_EQ(receiveCount(132).size(), 132u);
    line.sendBytes("\x06");
    ASSERT_EQ(receiveCount(132).size(), 132u);
    line.sendBytes("\x06");
  } else {
    line.sendBytes("bye\r");
  }
  std::string after;
  bool lost = false;
  const Micros limit = clock.now() + 10'000'000;
  while (!lost && clock.now() < limit) {
    try {
      if (std::size_t n = line.pendingCount()) {
        after += line.receiveBytes(n);
        continue;
      }
    } catch (const Failure& f) {
      EXPECT_TRUE(f.lineLost()) << f.what();
      lost = true;
      break;
    }
    idle.idle(clock.now() + 100'000);
  }
  ASSERT_TRUE(lost) << "received: " << after;
  EXPECT_EQ(after.find("CARRIER"), std::string::npos) << after;
  if (!GetParam().reset) {
    // The echo, or what of it came before the close: a close with bytes of ours still
    // unread by the host goes as a reset, which drops what it had sent.
    EXPECT_EQ(std::string("bye\r").substr(0, after.size()), after);
  }
  EXPECT_EQ(server.seen().resets, GetParam().reset ? 1 : 0);
  try {
    line.sendBytes("\x15");
    ADD_FAILURE() << "a send after the loss went through";
  } catch (const Failure& f) {
    EXPECT_TRUE(f.lineLost()) << f.what();
  }
  EXPECT_EQ(line.pendingCount(), 0u) << "the loss is told once";

  line.watchCarrier(false);
  line.sendBytes("AT\r");
  EXPECT_EQ(receiveUntil("OK\r\n"), "AT\r\r\nOK\r\n") << "on-hook, the modem takes commands";
}

INSTANTIATE_TEST_SUITE_P(Cases, ModemCarrierLoss,
                         ::testing::Values(CarrierLossCase{"HostCloses", false}, CarrierLossCase{"HostResets", true}),
                         [](const auto& c) { return std::string(c.param.name); });

// The watch ended before the loss was told (the transfer was over by then): the modem
// says "NO CARRIER", as it does outside a transfer.
TEST_F(ModemLineTest, ALossTheWatchDidNotTellIsNoCarrierAfterIt) {
  LoopbackTelnetServer server({});
  server.start();
  open();
  line.sendBytes(dialTo(server.port()));
  receiveUntil(LoopbackTelnetServer::Options{}.greeting);
  line.watchCarrier(true);
  line.sendBytes("bye\r");
  const Micros limit = clock.now() + 10'000'000;
  while (line.connected() && clock.now() < limit) idle.idle(clock.now() + 100'000);
  ASSERT_FALSE(line.connected());
  line.watchCarrier(false);
  const std::string got = receiveUntil("NO CARRIER\r\n");
  const std::string word = "\r\nNO CARRIER\r\n";
  ASSERT_GE(got.size(), word.size()) << got;
  EXPECT_EQ(got.substr(got.size() - word.size()), word);
  // Before it the echo, or what of it the close let through (see above).
  const std::string echo = got.substr(0, got.size() - word.size());
  EXPECT_EQ(std::string("bye\r").substr(0, echo.size()), echo);
}

TEST_F(ModemLineTest, AKeyDuringTheDialGivesItUp) {
  // A listener that never accepts still completes the handshake; one that is not
  // there refuses. A dial given up needs neither: it ends before any answer.
  LoopbackTelnetServer server(refusingAtFirst());
  open();
  line.sendBytes("ATE0\r");
  receiveUntil("OK\r\n");
  line.sendBytes(dialTo(server.port()) + "x");
  EXPECT_EQ(receiveUntil("CARRIER\r\n"), "\r\nNO CARRIER\r\n") << "the key gives the dial up before it is answered";
}

// XMODEM with checksums, both ways, through IAC escaping: a file of 0xFF bytes and one
// of every byte value.
TEST_F(ModemLineTest, XmodemPassesEveryByteValueThroughTelnet) {
  std::string file(256, '\xff');
  for (int i = 0; i < 256; ++i) file += static_cast<char>(i);
  LoopbackTelnetServer server(sending(file));
  server.start();
  open();
  line.sendBytes("ATE0\r");
  receiveUntil("OK\r\n");
  line.sendBytes(dialTo(server.port()));
  receiveUntil("\x1b[0m\r\n");

  line.sendBytes("send\r");
  receiveUntil("receive now.\r\n");
  line.sendBytes("\x15");  // NAK
  std::string got;
  for (int block = 1; block <= 4; ++block) {
    std::string packet = receiveCount(132);
    ASSERT_EQ(packet.size(), 132u) << "block " << block;
    EXPECT_EQ(packet[0], '\x01');
    EXPECT_EQ(static_cast<unsigned char>(packet[1]), block);
    EXPECT_EQ(static_cast<unsigned char>(packet[2]), 255 - block);
    unsigned char sum = 0;
    for (int i = 3; i < 131; ++i) sum = static_cast<unsigned char>(sum + static_cast<unsigned char>(packet[i]));
    EXPECT_EQ(sum, static_cast<unsigned char>(packet[131]));
    got += packet.substr(3, 128);
    line.sendBytes("\x06");  // ACK
  }
  EXPECT_EQ(receiveCount(1), "\x04");
  line.sendBytes("\x06");
  EXPECT_EQ(got, file);
  ASSERT_TRUE(serverSaw(server, [](const auto& s) { return s.sendDone; }));

  line.sendBytes("receive\r");
  receiveUntil("receive\r");
  EXPECT_EQ(receiveCount(1), "\x15");
  for (int block = 1; block <= 4; ++block) {
    std::string data = file.substr(static_cast<std::size_t>(block - 1) * 128, 128);
    unsigned char sum = 0;
    for (char c : data) sum = static_cast<unsigned char>(sum + static_cast<unsigned char>(c));
    line.sendBytes(std::string{'\x01', static_cast<char>(block), static_cast<char>(255 - block)} + data +
                   static_cast<char>(sum));
    EXPECT_EQ(receiveCount(1), "\x06") << "block " << block;
  }
  line.sendBytes("\x04");
  EXPECT_EQ(receiveCount(1), "\x06");
  ASSERT_TRUE(serverSaw(server, [](const auto& s) { return s.receiveDone; }));
  EXPECT_EQ(server.seen().received, file);
}

TEST_F(ModemLineTest, APeerThatDoesNotNegotiateIsRawTcpBothWays) {
  LoopbackTelnetServer server(raw("raw\xff\xfd\x18!"));
  server.start();
  open();
  line.sendBytes("ATE0\r");
  receiveUntil("OK\r\n");
  line.sendBytes(dialTo(server.port()));
  EXPECT_EQ(receiveUntil("!"), "\r\nCONNECT 115200\r\nraw\xff\xfd\x18!");
  line.sendBytes("\xff\xff\r");
  EXPECT_EQ(receiveUntil("\r"), "\xff\xff\r") << "nothing doubled, nothing taken out";
}

std::string b(std::initializer_list<int> list) {
  std::string out;
  for (int c : list) out += static_cast<char>(c);
  return out;
}

std::string repeated(const std::string& unit, std::size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// A host that negotiates without end and reads nothing. Each change of an option is
// answered once; what waits for the host stays within its bound, and once that is full
// the host is left unread (TCP holds it back) and the program's waits cost nothing.
// When the host reads at last, every answer reaches it, in order, with what the
// program typed meanwhile, and the rest of the storm is read and answered, whether
// the program waits or is too busy to.
TEST_F(ModemLineTest, AHostThatNegotiatesWithoutEndAndNeverReadsIsAnsweredOncePerChange) {
  constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
  const std::string willNaws = b({IAC, WILL, 31, IAC, SB, 31, 0, 80, 0, 24, IAC, SE});
  const std::string doNaws = b({IAC, DO, 31}), dontNaws = b({IAC, DONT, 31}), wontNaws = b({IAC, WONT, 31});
  const std::string willEcho = b({IAC, WILL, 1}), wontEcho = b({IAC, WONT, 1});
  const std::string doEcho = b({IAC, DO, 1}), dontEcho = b({IAC, DONT, 1});
  constexpr std::size_t kTimes = 200'000;
  const struct {
    const char* name;
    std::string unit;  // sent kTimes
    std::string answer;
    bool stalls;  // the answers are more than TCP holds
    bool busy;    // the program never waits once the host reads
  } cases[] = {
      {"do naws", doNaws, willNaws, false, false},
      {"do an option refused", b({IAC, DO, 99}), b({IAC, WONT, 99}), false, false},
      {"will an option refused", b({IAC, WILL, 42}), b({IAC, DONT, 42}), false, false},
      {"do and dont naws", doNaws + dontNaws, repeated(willNaws + wontNaws, kTimes), true, false},
      {"will and wont echo", willEcho + wontEcho, repeated(doEcho + dontEcho, kTimes), true, false},
      {"will and wont echo, busy program", willEcho + wontEcho, repeated(doEcho + dontEcho, kTimes), true, true},
  };
  // The storm's end: a last request (answered IAC WILL BINARY) and data.
  const std::string last = b({IAC, DO, 0}), lastAnswer = b({IAC, WILL, 0});
  open();
  line.sendBytes("ATE0\r");
  receiveUntil("OK\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostileTelnetHost host(repeated(c.unit, kTimes) + last + "END");
    line.sendBytes(dialTo(host.port()));
    ASSERT_EQ(receiveUntil("CONNECT 115200\r\n"), "\r\nCONNECT 115200\r\n");
    // Little held by the kernel, as for a host far away: the storm need not be megabytes.
    int sendBuffer = 16384;
    ::setsockopt(line.descriptor(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    host.startSending();
    idle.mostHeldForPeer = 0;
    std::string expected = c.answer + lastAnswer;
    if (c.stalls) {
      auto socketFull = [&] {
        pollfd p{line.descriptor(), POLLOUT, 0};
        return ::poll(&p, 1, 0) == 0;
      };
      ASSERT_TRUE(workUntil([&] { return !line.wantsInput() && socketFull(); })) << "the host is left unread";
      EXPECT_TRUE(line.wantsOutput());
      EXPECT_EQ(line.serviceDeadline(), std::nullopt) << "the wait is for the socket alone";
      // A second of waiting is one wait, or nearly: nothing wakes it.
      const std::uint64_t before = idle.polls;
      const Micros end = clock.now() + 1'000'000;
      while (clock.now() < end) idle.idle(end);
      EXPECT_LE(idle.polls - before, 3u);
      line.sendBytes("hello");
    }
    host.startReading();
    ASSERT_TRUE(workUntil(
        [&] {
          return received_.find("END") != std::string::npos &&
                 host.waitFor([&](const auto& s) { return s.received.size() >= expected.size() + (c.stalls ? 5 : 0); }, 0);
        },
        c.busy))
        << host.state().received.size() << " bytes of " << expected.size() << " answers, the program got "
        << ::testing::PrintToString(received_);
    // What was typed may come between answers (none of them has its letters).
    std::string got, typed;
    for (char ch : host.state().received) (std::string_view("helo").find(ch) == std::string_view::npos ? got : typed) += ch;
    EXPECT_EQ(typed, c.stalls ? "hello" : "") << "typed while the host read nothing";
    EXPECT_TRUE(got == expected) << got.size() << " bytes of answers, " << expected.size() << " expected";
    EXPECT_LE(idle.mostHeldForPeer, TelnetCodec::kHeldForPeer);
    if (c.stalls) {
      EXPECT_GT(idle.mostHeldForPeer, TelnetCodec::kHeldForPeer - 12) << "full while the host read nothing";
    }
    EXPECT_EQ(received_, "END") << "nothing of the negotiation reaches the program";
    received_.clear();
    line.closeLine();  // hangs up
    open();
    EXPECT_EQ(receiveUntil("NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
  }
}

// In command mode nothing touches the network, so a virtual clock shows the pacing.
TEST(ModemLinePacing, SlowLinesCarryTheModemsAnswersAtTheirSpeed) {
  VirtualClock clock;
  struct : Idle {
    void idle(std::optional<Micros>) override {}
  } idle;
  ModemLine line{clock, idle};
  line.openLine("MODEM:300,N,8,1");  // 30 bytes a second
  line.sendBytes("AT\r");
  EXPECT_EQ(line.pendingCount(), 0u);
  clock.advanceBy(100'000);  // the command line has reached the modem, and been echoed
  EXPECT_EQ(line.pendingCount(), 0u) << "the echo is on its way back";
  clock.advanceBy(100'000);
  EXPECT_EQ(line.pendingCount(), 3u);
  ASSERT_TRUE(line.serviceDeadline());
  clock.advanceTo(*line.serviceDeadline());
  EXPECT_EQ(line.pendingCount(), 4u) << "one byte more at the deadline the line gave";
  clock.advanceBy(1'000'000);
  EXPECT_EQ(line.receiveBytes(100), "AT\r\r\nOK\r\n");
  EXPECT_EQ(line.serviceDeadline(), std::nullopt) << "nothing more to do: the idle wait sleeps";
}

// A dial is answered no sooner than a real modem would answer it: S6 seconds after its
// echo has reached the program, so that the echo and the answer come apart.
TEST(ModemLineDialToneWait, TheAnswerComesTheWaitAfterTheEcho) {
  VirtualClock clock;
  struct : Idle {
    void idle(std::optional<Micros>) override {}
  } idle;
  ModemLine line{clock, idle};
  line.openLine("MODEM:2400,N,8,1");  // 240 bytes a second
  const std::string dial = "ATDT127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "\r";  // 20 bytes
  line.sendBytes(dial);
  const Micros start = clock.now();
  // The command reaches the modem after 20 bytes' time; the lookup runs in real time.
  clock.advanceBy(20 * 10'000'000 / 2400 + 1);
  line.pendingCount();
  EXPECT_GE(line.descriptor(), 0) << "the dial has begun";
  // The lookup and the refusal happen in real time, however slowly on a loaded machine.
  ASSERT_TRUE(eventually([&] {
    line.pendingCount();
    return line.descriptor() == -1;
  })) << "refused at once";
  clock.advanceTo(start + 2 * 20 * 10'000'000 / 2400 + 1'999'000);
  EXPECT_EQ(line.receiveBytes(line.pendingCount()), dial) << "the echo, and no answer yet";
  ASSERT_TRUE(line.serviceDeadline());
  clock.advanceTo(*line.serviceDeadline());  // where the idle wait would wake
  EXPECT_EQ(line.pendingCount(), 0u);
  EXPECT_GE(*line.serviceDeadline(), start + 2 * 20 * 10'000'000 / 2400 + 2'000'000) << "not before the wait is over";
  clock.advanceBy(8 * 10'000'000 / 2400 + 1);
  EXPECT_EQ(line.receiveBytes(line.pendingCount()), "\r\nBUSY\r\n");
}

// The redial tells the echo from the answer by time counted at the line's speed: it
// reads what has come after a wait of 12000/baud ticks and one more, waits as long
// again and reads once more. Whatever the speed, the answer must not begin before
// both readings are over, or it joins the echo and the redial takes it for echo.
TEST(ModemLineDialToneWait, TheAnswerWaitsUntilTheRedialHasReadTheEcho) {
  const struct {
    const char* spec;
    bool set450;
    double programBaud;  // the rate the program times its readings by
  } cases[] = {{"MODEM:300,N,8,1", false, 300},   {"MODEM:300,N,8,1", true, 300},
               {"MODEM:1200,N,8,1", false, 1200}, {"MODEM:2400,N,8,1", false, 2400},
               {"MODEM:9600,N,8,1", false, 9600}};
  for (const auto& c : cases) {
    VirtualClock clock;
    struct : Idle {
      void idle(std::optional<Micros>) override {}
    } idle;
    ModemLine line{clock, idle};
    line.openLine(c.spec);
    if (c.set450) line.set450();
    const std::string dial = "ATDT127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "\r";
    const Micros start = clock.now();
    line.sendBytes(dial);
    // The program looks at the line every 10 ms of the virtual clock, as the redial's
    // waits would let it; the lookup and the refusal take real time, the clock stands.
    std::string received;
    const auto lookUntil = [&](Micros until) {
      while (clock.now() < until) {
        clock.advanceBy(10'000);
        received += line.receiveBytes(line.pendingCount());
        for (int i = 0; i < 200 && line.descriptor() >= 0; ++i) {
          ::poll(nullptr, 0, 10);
          line.pendingCount();
        }
      }
    };
    // The attempt's tone of 2 ticks, the two readings, and half a second to spare.
    const double ticks = 2 + 2 * (12000 / c.programBaud + 1);
    lookUntil(start + static_cast<Micros>(ticks / 18.2 * 1e6) + 500'000);
    EXPECT_EQ(received, dial) << c.spec << (c.set450 ? " at 450" : "") << ": the echo alone";
    lookUntil(clock.now() + 60'000'000);
    EXPECT_EQ(received, dial + "\r\nBUSY\r\n") << c.spec << (c.set450 ? " at 450" : "");
  }
}

TEST_F(ModemLineTest, MalformedDialsAndSettings) {
  EXPECT_THROW(line.openLine("MODEM:300,E,4,1"), Failure);
  EXPECT_THROW(line.openLine("COM1:300,E,7,1"), Failure);
  open();
  line.sendBytes("ATE0\r");
  receiveUntil("OK\r\n");
  for (const char* dial : {"ATDThost:0\r", "ATDThost:65536\r", "ATDThost:23x\r", "ATDTho$t\r", "ATDT[::1\r", "ATD\r"}) {
    line.sendBytes(dial);
    EXPECT_EQ(receiveUntil("ERROR\r\n"), "\r\nERROR\r\n") << dial;
  }
}

// A listener that never accepts, its queue full: a further connection is never
// answered, on loopback as by a host that has gone away.
class Unanswering {
 public:
  Unanswering() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 0);
    socklen_t length = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
    for (int i = 0; i < 4; ++i) {
      int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
      fillers_.push_back(s);
    }
  }
  ~Unanswering() {
    for (int s : fillers_) ::close(s);
    ::close(listener_);
  }
  int port = 0;

 private:
  int listener_ = -1;
  std::vector<int> fillers_;
};

TEST_F(ModemLineTest, NoConnectionWithinTheWaitIsNoAnswerAndTheWaitNeverBlocks) {
  Unanswering host;
  open();
  line.sendBytes("ATE0S7=2\r");
  receiveUntil("OK\r\n");
  const Micros start = clock.now();
  line.sendBytes(dialTo(host.port));
  const Micros sent = clock.now();
  // A dial that waited for its answer would take the whole S7 wait of 2 seconds.
  EXPECT_LT(sent - start, 1'500'000) << "sending the dial returns at once";
  EXPECT_GE(line.descriptor(), 0);
  EXPECT_TRUE(line.wantsInput()) << "the name lookup under way is the idle wait's to watch";
  while (!line.wantsOutput() && clock.now() < sent + 2'000'000) idle.idle(clock.now() + 20'000);
  EXPECT_TRUE(line.wantsOutput()) << "and then the connection under way";
  ASSERT_TRUE(line.serviceDeadline());
  // S7 counts from the dial, which the modem took while the dial was being sent.
  EXPECT_LE(*line.serviceDeadline(), sent + 2'000'000) << "and the wait's end is its deadline";
  EXPECT_EQ(receiveUntil("NO ANSWER\r\n"), "\r\nNO ANSWER\r\n");
  EXPECT_GE(clock.now() - start, 2'000'000);
  EXPECT_FALSE(line.connected());
}

}  // namespace
}  // namespace corvane
