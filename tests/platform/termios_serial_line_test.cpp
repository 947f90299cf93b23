#include "platform/termios_serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/counting_idle.h"
#include "platform/failure.h"
#include "platform/tty_speed_probe.h"

namespace corvane {
namespace {

using testing_support::probeTtySpeeds;

class SteadyClock : public Clock {
 public:
  Micros now() const override {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  LocalTime localTime() const override { return {2026, 1, 1, 0, 0, 0}; }
};

// Every reading is a second later than the one before: any wait measured by this clock
// runs out after a few looks at it.
class RacingClock : public Clock {
 public:
  Micros now() const override { return time_ += 1'000'000; }
  LocalTime localTime() const override { return {2026, 1, 1, 0, 0, 0}; }

 private:
  mutable Micros time_ = 0;
};

// A guard against a hang, not a measure of speed.
constexpr int kGuardMs = 5000;

class Pty {
 public:
  Pty() {
    char name[128];
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    path_ = name;
    termios t{};
    ::tcgetattr(master_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master_, TCSANOW, &t);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    closeMaster();
    ::close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  const std::string& path() const { return path_; }
  int master() const { return master_; }
  int slave() const { return slave_; }
  void closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  void writeToLine(ByteView bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (!waitFor(master_, POLLOUT)) {
        throw std::runtime_error("the pseudo-terminal takes no more input");
      }
    }
  }

  // Writes until the pseudo-terminal refuses more; returns how many it took.
  std::size_t writeWhatFits(ByteView bytes) {
    std::size_t taken = 0;
    while (taken < bytes.size()) {
      ssize_t n = ::write(master_, bytes.data() + taken, bytes.size() - taken);
      if (n <= 0) break;
      taken += static_cast<std::size_t>(n);
    }
    return taken;
  }

  // Reads what the line sends up to and with `last`.
  Bytes readFromLineUntil(SerialLine& line, const Bytes& last) {
    Bytes got;
    char buffer[4096];
    while (!got.ends_with(last)) {
      line.service();
      ssize_t r = ::read(master_, buffer, sizeof buffer);
      if (r > 0) {
        got.append(buffer, static_cast<std::size_t>(r));
      } else if (!waitFor(master_, POLLIN)) {
        throw std::runtime_error("no \"" + last + "\" after " + std::to_string(got.size()) + " bytes");
      }
    }
    return got;
  }

  // Reads n bytes the line sends, letting the line write what it still holds.
  Bytes readFromLine(SerialLine& line, std::size_t n) {
    Bytes got;
    char buffer[4096];
    while (got.size() < n) {
      line.service();
      ssize_t r = ::read(master_, buffer, sizeof buffer);
      if (r > 0) {
        got.append(buffer, static_cast<std::size_t>(r));
      } else if (!waitFor(master_, POLLIN)) {
        throw std::runtime_error("only " + std::to_string(got.size()) + " of " + std::to_string(n) + " bytes arrived");
      }
    }
    return got;
  }

  static bool waitFor(int fd, short events) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, kGuardMs) > 0;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

// Waits until the line's queue holds at least n bytes.
void waitPending(SerialLine& line, std::size_t n) {
  while (line.pendingCount() < n) {
    if (!Pty::waitFor(line.descriptor(), POLLIN))
      throw std::runtime_error("queue stuck at " + std::to_string(line.pendingCount()) + " bytes");
  }
}

// Takes n bytes from the line in whatever pieces arrive.
Bytes receiveFromLine(SerialLine& line, std::size_t n) {
  Bytes got;
  while (got.size() < n) {
    waitPending(line, 1);
    got += line.receiveBytes(std::min(line.pendingCount(), n - got.size()));
  }
  return got;
}

// Bytes that repeat neither with the queue's capacity nor with a write's size.
Bytes pattern(std::size_t n, unsigned seed) {
  Bytes out(n, '\0');
  for (auto& c : out) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return out;
}

void expectFailure(ErrorCondition expected, const std::function<void()>& action) {
  try {
    action();
    ADD_FAILURE() << "no failure, expected " << conditionNumber(expected);
  } catch (const Failure& f) {
    EXPECT_EQ(f.condition(), expected) << f.what();
  }
}

// A failure that says the line is gone (a DeviceIoError with Failure::lineLost).
void expectLineLost(const std::function<void()>& action) {
  try {
    action();
    ADD_FAILURE() << "no failure, expected the line lost";
  } catch (const Failure& f) {
    EXPECT_EQ(f.condition(), ErrorCondition::DeviceIoError) << f.what();
    EXPECT_TRUE(f.lineLost()) << f.what();
  }
}

class SerialOnPty : public ::testing::Test {
 protected:
  void open(TermiosSerialLine& which, const std::string& settings) { which.openLine(pty.path() + ":" + settings); }
  void open(const std::string& settings = "9600,N,8,1,CS,DS") { open(line, settings); }

  // Sends 1 KiB pieces until the device stops taking them; returns what was sent.
  Bytes fillUntilRefused(TermiosSerialLine& which) {
    Bytes sent;
    for (unsigned i = 0; !which.wantsOutput(); ++i) {
      if (i > 10'000) throw std::runtime_error("the device never refused output");
      Bytes piece = pattern(1024, i);
      which.sendBytes(piece);
      sent += piece;
    }
    return sent;
  }

  Pty pty;
  SteadyClock clock;
  CountingIdle idle{clock};
  TermiosSerialLine line{clock, idle};
};

TEST_F(SerialOnPty, EveryByteValuePassesBothWaysUnchanged) {
  open();
  Bytes all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  all += "\r\n\r\x11\x13\x03\x1a";  // line ends and control keys a cooked tty would act on

  line.sendBytes(all);
  EXPECT_EQ(pty.readFromLine(line, all.size()), all);

  pty.writeToLine(all);
  EXPECT_EQ(receiveFromLine(line, all.size()), all);
  EXPECT_EQ(line.pendingCount(), 0u);

  // Nothing added on the way: no echo of the received bytes, no CR for an LF.
  line.sendBytes("END");
  EXPECT_EQ(pty.readFromLine(line, 3), "END");
}

TEST_F(SerialOnPty, QueueGivesOldestBytesFirstAndOpeningEmptiesIt) {
  open();
  EXPECT_EQ(line.freeSpace(), ReceiveQueue::kCapacity);
  pty.writeToLine("abcdefghij");
  waitPending(line, 10);
  EXPECT_EQ(line.pendingCount(), 10u);
  EXPECT_EQ(line.freeSpace(), ReceiveQueue::kCapacity - 10);
  EXPECT_EQ(line.receiveBytes(3), "abc");
  EXPECT_EQ(line.pendingCount(), 7u);
  EXPECT_EQ(line.freeSpace(), ReceiveQueue::kCapacity - 7);
  EXPECT_EQ(line.receiveBytes(7), "defghij");
  EXPECT_EQ(line.pendingCount(), 0u);

  pty.writeToLine("stale");
  waitPending(line, 5);
  open("1200,E,7,1,CS,DS");  // opening an open line closes it first
  EXPECT_EQ(line.pendingCount(), 0u);
  pty.writeToLine("fresh");
  EXPECT_EQ(receiveFromLine(line, 5), "fresh");
}

TEST_F(SerialOnPty, MoreThanTheQueueHoldsArrivesWithNothingLost) {
  open();
  const Bytes sent = pattern(20000, 7);
  // Nobody takes bytes from the line: it fills its queue, then the kernel holds the
  // rest until the writer is refused.
  std::size_t written = pty.writeWhatFits(sent);
  waitPending(line, ReceiveQueue::kCapacity);
  EXPECT_GT(written, ReceiveQueue::kCapacity);
  EXPECT_EQ(line.pendingCount(), ReceiveQueue::kCapacity);
  EXPECT_EQ(line.freeSpace(), 0u);
  EXPECT_FALSE(line.wantsInput());

  // More is read from the device once the queue runs low.
  Bytes got = line.receiveBytes(1000);
  EXPECT_FALSE(line.wantsInput());
  got += line.receiveBytes(ReceiveQueue::kCapacity - 1000 - 100);
  EXPECT_TRUE(line.wantsInput());
  while (got.size() < sent.size()) {
    written += pty.writeWhatFits(ByteView(sent).substr(written));
    waitPending(line, 1);
    got += line.receiveBytes(line.pendingCount());
  }
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent) << "bytes lost or out of order";
}

TEST_F(SerialOnPty, WriterKeepsItsPlaceWhileTheOtherSideDoesNotRead) {
  open();
  EXPECT_TRUE(line.transmitterEmpty());
  Bytes sent = fillUntilRefused(line);
  // Two more pieces go to the line's own buffer, under its limit, behind the rest.
  for (unsigned i = 0; i < 2; ++i) {
    Bytes piece = pattern(1024, 100 + i);
    line.sendBytes(piece);
    sent += piece;
  }

  Bytes got = pty.readFromLine(line, sent.size());
  EXPECT_TRUE(got == sent) << "bytes lost, repeated or out of order";
  EXPECT_FALSE(line.wantsOutput());
  EXPECT_TRUE(line.transmitterEmpty());
}

// What a protocol drops to start again from elsewhere: the line's own queue and what
// the device still holds go; what is sent after comes next.
TEST_F(SerialOnPty, DiscardedOutputNeverGoesOut) {
  open();
  Bytes before = fillUntilRefused(line);
  line.sendBytes(pattern(1024, 100));  // into the line's own queue
  ASSERT_TRUE(line.wantsOutput());
  line.discardUnsent();
  EXPECT_FALSE(line.wantsOutput());
  line.sendBytes("after");
  const Bytes got = pty.readFromLineUntil(line, "after");
  EXPECT_LT(got.size(), before.size()) << "the device's queue is dropped too";
}

TEST_F(SerialOnPty, StalledSendTimesOutAndKeepsItsBytes) {
  RacingClock racing;
  CountingIdle racingIdle(racing);
  TermiosSerialLine stalled(racing, racingIdle);
  open(stalled, "9600,N,8,1,CS,DS");
  Bytes sent = fillUntilRefused(stalled);
  // More than any pseudo-terminal buffers, so the line can never get below its limit.
  const Bytes big = pattern(TermiosSerialLine::kOutputLimit + 100'000, 55);
  expectFailure(ErrorCondition::DeviceTimeout, [&] { stalled.sendBytes(big); });
  sent += big;
  EXPECT_TRUE(stalled.wantsOutput());
  EXPECT_FALSE(stalled.transmitterEmpty());

  Bytes got = pty.readFromLine(stalled, sent.size());
  EXPECT_TRUE(got == sent) << "bytes lost, repeated or out of order";
  EXPECT_FALSE(stalled.wantsOutput());
  EXPECT_TRUE(stalled.transmitterEmpty());
}

// Nobody reads the other side: the send waits for room in the program's idle wait,
// where a request to end the program (SIGTERM) ends it instead of a hang.
TEST_F(SerialOnPty, StalledSendWaitsInTheIdleWaitAndEndsWhenTheProgramIsToEnd) {
  open();
  Bytes sent = fillUntilRefused(line);
  const Bytes big = pattern(TermiosSerialLine::kOutputLimit + 100'000, 56);
  const std::uint64_t before = idle.calls();
  idle.terminateAtWait(3);
  const Micros start = clock.now();
  EXPECT_THROW(line.sendBytes(big), TerminationRequested);
  sent += big;
  EXPECT_EQ(idle.calls() - before, 3u);
  // Every wait is bounded by the stall limit.
  for (std::size_t i = before; i < idle.deadlines().size(); ++i) {
    ASSERT_TRUE(idle.deadlines()[i].has_value());
    EXPECT_LE(*idle.deadlines()[i], clock.now() + TermiosSerialLine::kStalledOutput);
    EXPECT_GT(*idle.deadlines()[i], start);
  }
  // Left early, the send has kept its place: everything goes out once, in order.
  Bytes got = pty.readFromLine(line, sent.size());
  EXPECT_TRUE(got == sent) << "bytes lost, repeated or out of order";
  EXPECT_FALSE(line.wantsOutput());
}

TEST_F(SerialOnPty, BreakIsHeldInTheIdleWaitForThreeTicks) {
  open();
  const Micros start = clock.now();
  line.sendBreak();
  ASSERT_GT(idle.calls(), 0u);
  const auto& deadlines = idle.deadlines();
  for (const auto& d : deadlines) {
    ASSERT_TRUE(d.has_value());
    EXPECT_GE(*d, start + ticksToMicros(3));
    EXPECT_LE(*d, clock.now());
  }
  // Asked to end during the break, the line is left usable.
  idle.terminateAtWait(1);
  EXPECT_THROW(line.sendBreak(), TerminationRequested);
  line.sendBytes("after");
  EXPECT_EQ(pty.readFromLine(line, 5), "after");
}

TEST_F(SerialOnPty, DeviceWithoutModemLinesCountsAsReady) {
  // Without CS and DS every send would wait for CTS and DSR; the racing clock makes a
  // wrong wait fail at once instead of after a second.
  RacingClock racing;
  CountingIdle racingIdle(racing);
  TermiosSerialLine waiting(racing, racingIdle);
  open(waiting, "9600,N,8,1");
  waiting.sendLine("ATZ");
  EXPECT_EQ(pty.readFromLine(waiting, 4), "ATZ\r");
  waiting.sendBreak();
  waiting.sendBytes("after break");
  EXPECT_EQ(pty.readFromLine(waiting, 11), "after break");
  waiting.closeLine();
  open(waiting, "9600,N,8,1");
  waiting.sendBytes("again");
  EXPECT_EQ(pty.readFromLine(waiting, 5), "again");
}

// A pseudo-terminal holds 8 bits without parity only; asking it again for the factory
// 7 bits with parity, once it has refused them, must not make the next open fail.
TEST_F(SerialOnPty, FormatThePtyCannotHoldOpensEveryTime) {
  for (const char* settings : {"300,E,7,1", "1200,O,7,2", "2400,M,5,1", "300,E,7,1"}) {
    SCOPED_TRACE(settings);
    for (int round = 0; round < 3; ++round) {
      TermiosSerialLine fresh(clock, idle);
      ASSERT_NO_THROW(open(fresh, settings));
      ASSERT_NO_THROW(open(line, settings));  // again on the same object, open already
      fresh.sendBytes("ok");
      EXPECT_EQ(pty.readFromLine(fresh, 2), "ok");
      line.closeLine();
    }
  }
  termios t{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &t), 0);
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB), static_cast<tcflag_t>(CS8));
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B300));
}

TEST(TermiosSerialLine, FormatFlagsForParityDataAndStopBits) {
  struct Case {
    char parity;
    int dataBits;
    int stopBits;
    tcflag_t flags;
  };
  const Case cases[] = {
      {'E', 7, 1, CS7 | PARENB},
      {'O', 8, 2, CS8 | PARENB | PARODD | CSTOPB},
      {'N', 8, 1, CS8},
      {'M', 7, 1, CS7 | PARENB | PARODD | CMSPAR},
      {'S', 6, 2, CS6 | PARENB | CMSPAR | CSTOPB},
      {'N', 5, 1, CS5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.parity) + "," + std::to_string(c.dataBits) + "," + std::to_string(c.stopBits));
    LineSpec spec;
    spec.parity = c.parity;
    spec.dataBits = c.dataBits;
    spec.stopBits = c.stopBits;
    EXPECT_EQ(lineFormatFlags(spec), c.flags);
  }
}

// A pseudo-terminal always reports 8 data bits without parity; what it keeps of the
// format (PARODD, CMSPAR, CSTOPB), the raw mode and the speed are checked here.
TEST_F(SerialOnPty, LineSettingsTakeEffectAndReplaceTheLastOnes) {
  struct Case {
    const char* settings;
    tcflag_t kept;
    speed_t speed;
  };
  const Case cases[] = {
      {"300,E,7,1", 0, B300},
      {"1200,O,8,2", PARODD | CSTOPB, B1200},
      {"9600,N,8,1", 0, B9600},
      {"2400,M,7,1", PARODD | CMSPAR, B2400},
      {"4800,S,6,2", CMSPAR | CSTOPB, B4800},
      {"19200,N,5,1", 0, B19200},
      {"115200,E,8,2", CSTOPB, B115200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    open(std::string(c.settings) + ",CS,DS");
    termios t{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &t), 0);
    EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR | CSTOPB), c.kept);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD | HUPCL), CLOCAL | CREAD | HUPCL);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP | INPCK), 0u);
    EXPECT_EQ(::cfgetospeed(&t), c.speed);
    auto speeds = probeTtySpeeds(pty.slave());
    EXPECT_EQ(speeds.input, speeds.output);
  }
}

// The driver's flow control as the device holds it after the open, each setting
// replacing the one before; what the parameters display says about it. A pseudo-terminal
// keeps CRTSCTS but has no RTS/CTS wires, and the text says so.
TEST_F(SerialOnPty, FlowControlIsSetOnTheDeviceAndSaysWhatItIs) {
  struct Case {
    FlowControl flow;
    tcflag_t cflags, iflags;
    const char* text;
  };
  const Case cases[] = {
      {FlowControl::RtsCts, CRTSCTS, 0, "RTS/CTS (no effect: the device has no RTS/CTS lines)"},
      {FlowControl::XonXoff, 0, IXON | IXOFF, "XON/XOFF (by the device)"},
      {FlowControl::None, 0, 0, ""},
      {FlowControl::RtsCts, CRTSCTS, 0, "RTS/CTS (no effect: the device has no RTS/CTS lines)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(flowControlName(c.flow));
    line.setFlowControl(c.flow);
    open();
    termios t{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &t), 0);
    EXPECT_EQ(t.c_cflag & CRTSCTS, c.cflags);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), c.iflags);
    if (c.iflags) {
      EXPECT_EQ(t.c_cc[VSTART], 17);
      EXPECT_EQ(t.c_cc[VSTOP], 19);
    }
    EXPECT_EQ(line.flowControlText(), c.text);
  }
  line.closeLine();
  EXPECT_EQ(line.flowControlText(), "") << "a closed line does no flow control";
}

TEST_F(SerialOnPty, ExactSpeedsReadBackAsSet) {
  struct Step {
    const char* settings;  // nullptr: set450
    unsigned speed;
  };
  const Step steps[] = {
      {"31250,N,8,1", 31250}, {nullptr, 450}, {"9600,N,8,1", 9600},
      {"300,E,7,1", 300},     {nullptr, 450}, {"300,E,7,1", 300},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.settings ? s.settings : "set450");
    if (s.settings)
      open(std::string(s.settings) + ",CS,DS");
    else
      line.set450();
    auto speeds = probeTtySpeeds(pty.slave());
    EXPECT_EQ(speeds.output, s.speed);
    EXPECT_EQ(speeds.input, s.speed);
  }
  // set450 changes the speed alone.
  termios t{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &t), 0);
  line.set450();
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
  EXPECT_EQ(after.c_cflag & ~CBAUD & ~CIBAUD, t.c_cflag & ~CBAUD & ~CIBAUD);
  line.sendBytes("at 450");
  EXPECT_EQ(pty.readFromLine(line, 6), "at 450");
}

TEST_F(SerialOnPty, OpenFailuresNameTheirCause) {
  auto notATty = std::filesystem::temp_directory_path() / ("corvane-not-a-tty-" + std::to_string(::getpid()));
  std::ofstream(notATty) << "x";
  struct Case {
    std::string spec;
    ErrorCondition condition;
  };
  const Case cases[] = {
      {"COM1:300,X,7,1", ErrorCondition::BadFileName},
      {"COM1:300,E,9,1", ErrorCondition::BadFileName},
      {"COM1:", ErrorCondition::BadFileName},
      {"COM1:abc,E,7,1", ErrorCondition::BadFileName},
      {pty.path() + ":300,E,4,1", ErrorCondition::BadFileName},
      {"/dev/does-not-exist:300,E,7,1", ErrorCondition::DeviceUnavailable},
      {notATty.string() + ":300,E,7,1", ErrorCondition::DeviceUnavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    open();
    expectFailure(c.condition, [&] { line.openLine(c.spec); });
    EXPECT_FALSE(line.isOpen());
    EXPECT_EQ(line.descriptor(), -1);
  }
  std::filesystem::remove(notATty);
}

TEST_F(SerialOnPty, HangUpIsReportedOnceAfterTheBytesBeforeIt) {
  open();
  pty.writeToLine("last");
  waitPending(line, 4);
  pty.closeMaster();

  EXPECT_EQ(line.pendingCount(), 4u);
  EXPECT_EQ(line.receiveBytes(4), "last");
  expectLineLost([&] { line.pendingCount(); });
  // Reported once; the line no longer reads, so an idle wait does not spin on it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(line.pendingCount(), 0u);
  EXPECT_FALSE(line.wantsInput());
  // Sending to a device that is gone fails, and leaves nothing waiting to be written.
  expectLineLost([&] { line.sendBytes("x"); });
  EXPECT_FALSE(line.wantsOutput());
  line.closeLine();
  EXPECT_FALSE(line.isOpen());
}

// A peer that cancels and goes (lrzsz's rx interrupted): a send that meets the device
// gone does not hide the bytes it sent before it went.
TEST_F(SerialOnPty, AGoneDeviceMetBySendingIsReportedAfterTheBytesBeforeIt) {
  open();
  pty.writeToLine("\x18\x18");
  waitPending(line, 2);
  pty.closeMaster();

  line.sendBytes("the next block");
  EXPECT_EQ(line.receiveBytes(2), "\x18\x18");
  expectLineLost([&] { line.pendingCount(); });
  EXPECT_EQ(line.pendingCount(), 0u);
}

TEST(TermiosSerialLine, ClosedLineHasNothingAndRefusesToSend) {
  SteadyClock clock;
  CountingIdle idle(clock);
  TermiosSerialLine line(clock, idle);
  line.closeLine();
  EXPECT_FALSE(line.isOpen());
  EXPECT_EQ(line.descriptor(), -1);
  EXPECT_EQ(line.pendingCount(), 0u);
  EXPECT_EQ(line.freeSpace(), ReceiveQueue::kCapacity);
  EXPECT_FALSE(line.wantsInput());
  EXPECT_FALSE(line.wantsOutput());
  expectFailure(ErrorCondition::BadFileNumber, [&] { line.sendBytes("x"); });
  expectFailure(ErrorCondition::BadFileNumber, [&] { line.set450(); });
}

}  // namespace
}  // namespace corvane
