#include "platform/headless/headless_platform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <exception>
#include <functional>
#include <type_traits>
#include <vector>

#include "headless_fixture.h"
#include "platform/headless/hayes_modem.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

// The program catches std::exception at its resume points; the end of a script must
// pass through them.
static_assert(!std::is_base_of_v<std::exception, HeadlessScriptEnded>);

ErrorCondition conditionOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const Failure& f) {
    return f.condition();
  }
  ADD_FAILURE() << "no failure";
  return ErrorCondition::IllegalFunctionCall;
}

// --- virtual clock

TEST(VirtualClock, RunsTheWallClockOnOverMidnightMonthsYearsAndLeapDays) {
  struct Case {
    LocalTime start;
    Micros elapsed;
    const char* time;
    const char* date;
  };
  const Case cases[] = {
      {{2026, 12, 22, 10, 0, 0}, seconds(0.999), "10:00:00", "12-22-2026"},
      {{2026, 12, 22, 23, 59, 59}, seconds(1), "00:00:00", "12-23-2026"},
      {{2026, 12, 31, 23, 59, 58}, seconds(3.5), "00:00:01", "01-01-2027"},
      {{2028, 2, 28, 23, 0, 0}, seconds(3600), "00:00:00", "02-29-2028"},
      {{2027, 2, 28, 12, 0, 0}, seconds(86400), "12:00:00", "03-01-2027"},
  };
  for (const auto& c : cases) {
    VirtualClock clock;
    clock.setLocalTime(c.start);
    clock.advanceBy(c.elapsed);
    EXPECT_EQ(timeText(clock), c.time) << c.time;
    EXPECT_EQ(dateText(clock), c.date) << c.date;
  }
}

TEST(VirtualClock, StartsAtZeroOnADefaultDateNeverGoesBackAndIgnoresTheTimeZone) {
  const char* oldTz = std::getenv("TZ");
  std::string saved = oldTz ? oldTz : "";
  setenv("TZ", "XST-9", 1);
  tzset();
  VirtualClock clock;
  EXPECT_EQ(clock.now(), 0);
  EXPECT_EQ(timeText(clock), "10:00:00");
  EXPECT_EQ(dateText(clock), "12-22-2026");
  clock.advanceTo(seconds(5));
  clock.advanceTo(seconds(2));
  EXPECT_EQ(clock.now(), seconds(5));
  // Set later, the wall clock shows the set time at once and runs on from it.
  clock.setLocalTime({2026, 1, 2, 3, 4, 5});
  EXPECT_EQ(timeText(clock), "03:04:05");
  clock.advanceBy(seconds(60));
  EXPECT_EQ(timeText(clock), "03:05:05");
  EXPECT_EQ(secondsOfDay(clock), 3 * 3600 + 5 * 60 + 5);
  if (oldTz) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// --- waits

class HeadlessPlatformTest : public HeadlessFixture {};

TEST_F(HeadlessPlatformTest, WaitSecondsLastsKToKPlusOneSecondsAlsoOverMidnight) {
  struct Case {
    LocalTime start;
    Micros offset;  // how far into the second the wait starts
    int k;
  };
  const Case cases[] = {
      {{2026, 12, 22, 10, 0, 0}, 0, 5},
      {{2026, 12, 22, 10, 0, 0}, millis(900), 5},
      {{2026, 12, 22, 10, 0, 0}, millis(10), 1},
      {{2026, 12, 22, 23, 59, 58}, 0, 5},
      {{2026, 12, 22, 23, 59, 59}, millis(999), 1},
      {{2026, 12, 31, 23, 59, 50}, millis(500), 100},
  };
  for (const auto& c : cases) {
    clock().setLocalTime(c.start);
    clock().advanceBy(c.offset);
    Micros start = now();
    std::uint64_t idles = platform.idleCount();
    waitSeconds(platform, c.k);
    Micros lasted = now() - start;
    EXPECT_GE(lasted, seconds(c.k)) << c.start.hour << ":" << c.start.second << " k=" << c.k;
    EXPECT_LE(lasted, seconds(c.k + 1)) << c.start.hour << ":" << c.start.second << " k=" << c.k;
    // It waits through idle, a few times a second at most, and never spins.
    EXPECT_GT(platform.idleCount(), idles);
    EXPECT_LE(platform.idleCount() - idles, static_cast<std::uint64_t>(c.k + 1) * 20 + 1);
  }
}

TEST_F(HeadlessPlatformTest, ToneKeepsThePcTimingAndOnlyAnAudibleToneRings) {
  Speaker& speaker = platform.speaker();
  speaker.tone(800, 18.2);  // starts and returns at once
  EXPECT_EQ(now(), 0);
  speaker.tone(1200, 18.2);  // waits for the first to end
  EXPECT_EQ(now(), seconds(1));
  speaker.tone(kSilence, 9.1);
  speaker.tone(kSilence, 1);
  speaker.tone(440, 1);
  EXPECT_THAT(platform.bell().times(), ElementsAre(0, seconds(1), seconds(2) + ticksToMicros(9.1) + ticksToMicros(1)));
}

// Code 7 asks for the bell; it rings through the speaker at the next wait, where the
// real platform draws a frame, once for all the codes since the wait before.
TEST_F(HeadlessPlatformTest, TheScreensBellRingsOncePerFrame) {
  const struct {
    const char* name;
    std::vector<Bytes> writes;  // between two waits
    std::size_t rings;          // at the wait
  } frames[] = {
      {"none", {"text"}, 0},
      {"one", {"a\ab"}, 1},
      {"a thousand in one write", {Bytes(1000, '\a')}, 1},
      {"a thousand in a thousand writes", std::vector<Bytes>(1000, "\a"), 1},
      {"none again", {"\r\n"}, 0},
  };
  for (const auto& frame : frames) {
    SCOPED_TRACE(frame.name);
    platform.bell().clear();
    for (const Bytes& text : frame.writes) screen().writeText(text);
    EXPECT_EQ(platform.bell().rings(), 0u) << "nothing rings before the frame";
    platform.idle(now() + millis(10));
    EXPECT_EQ(platform.bell().rings(), frame.rings);
    EXPECT_FALSE(screen().takeBell());
  }
}

TEST_F(HeadlessPlatformTest, WaitKeyReturnsAKeyScriptedLaterAtItsTime) {
  pressIn(seconds(30), pckeys::fn(1));
  typeIn(seconds(30), "ab");
  EXPECT_EQ(platform.pollKey(), std::nullopt);
  EXPECT_EQ(now(), 0);  // polling never moves time
  EXPECT_EQ(waitKey(platform), Key::scan(59));
  EXPECT_EQ(now(), seconds(30));
  EXPECT_EQ(waitKey(platform), Key::byte('a'));
  EXPECT_EQ(platform.pollKey(), Key::byte('b'));
  EXPECT_EQ(now(), seconds(30));
}

TEST_F(HeadlessPlatformTest, IdleGoesToTheEarliestEventAndEndsWhenNothingIsLeft) {
  remote().deliver(seconds(7), "x");  // the line is closed: nothing can arrive
  pressIn(seconds(3), Key::byte('k'));
  platform.idle(seconds(5));
  EXPECT_EQ(now(), seconds(3));
  // The key has come but was not taken: it is no new input, the wait goes on.
  platform.idle(seconds(5));
  EXPECT_EQ(now(), seconds(5));
  // A deadline already past returns at once.
  platform.idle(seconds(1));
  EXPECT_EQ(now(), seconds(5));
  try {
    platform.idle(std::nullopt);
    FAIL() << "idle returned with nothing to wait for";
  } catch (const HeadlessScriptEnded& end) {
    EXPECT_EQ(end.time, seconds(5));
  }
  EXPECT_EQ(platform.pollKey(), Key::byte('k'));
}

TEST_F(HeadlessPlatformTest, PollingWithoutEverWaitingEndsTheRun) {
  platform.setSpinLimit(1000);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(platform.pollKey(), std::nullopt);
  platform.idle(now());  // a wait starts the count again
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(platform.pollKey(), std::nullopt);
  EXPECT_THROW(platform.pollKey(), HeadlessScriptEnded);
}

// --- the scripted line

TEST_F(HeadlessPlatformTest, RemoteBytesArriveAtTheirTimesOnlyWhileTheLineIsOpen) {
  SerialLine& line = platform.line();
  remote().deliver(seconds(2), "C");
  remote().deliver(seconds(1), "AB");
  EXPECT_THROW(platform.idle(std::nullopt), HeadlessScriptEnded);
  line.openLine("COM1:1200,N,8,1,CS,DS");
  EXPECT_EQ(line.pendingCount(), 0u);
  platform.idle(std::nullopt);
  EXPECT_EQ(now(), seconds(1));
  ASSERT_EQ(line.pendingCount(), 2u);
  EXPECT_EQ(line.receiveBytes(2), "AB");
  platform.idle(std::nullopt);
  EXPECT_EQ(now(), seconds(2));
  EXPECT_EQ(line.receiveBytes(line.pendingCount()), "C");
  EXPECT_THROW(platform.idle(std::nullopt), HeadlessScriptEnded);
  // Closing discards what waits in the queue.
  remote().deliverNow("lost");
  EXPECT_EQ(line.pendingCount(), 4u);
  line.closeLine();
  line.openLine("COM1:1200,N,8,1,CS,DS");
  EXPECT_EQ(line.pendingCount(), 0u);
}

TEST_F(HeadlessPlatformTest, MoreThanTheQueueHoldsArrivesWholeAndInOrderAsTheQueueDrains) {
  SerialLine& line = platform.line();
  line.openLine("COM1:9600,N,8,1,CS,DS");
  Bytes sent;
  for (int i = 0; i < 10000; ++i) sent += static_cast<char>(i % 251);
  remote().deliverNow(sent);
  EXPECT_EQ(line.pendingCount(), ReceiveQueue::kCapacity);
  EXPECT_EQ(line.freeSpace(), 0u);
  // A full queue takes nothing more: a wait without deadline has nothing to wait for,
  // and one with a deadline leaves the held bytes where they are.
  EXPECT_THROW(platform.idle(std::nullopt), HeadlessScriptEnded);
  platform.idle(now() + seconds(1));
  EXPECT_EQ(line.pendingCount(), ReceiveQueue::kCapacity);
  Bytes received;
  while (received.size() < sent.size()) {
    std::size_t n = line.pendingCount();
    ASSERT_LE(n, ReceiveQueue::kCapacity);
    if (n == 0) {
      platform.idle(std::nullopt);
    } else {
      received += line.receiveBytes(std::min<std::size_t>(n, 333));
    }
  }
  EXPECT_EQ(received, sent);
  EXPECT_EQ(remote().undelivered(), 0u);
}

TEST_F(HeadlessPlatformTest, SentBytesAreRecordedWithTheirTimes) {
  SerialLine& line = platform.line();
  line.openLine("COM1:300,E,7,1,CS,DS");
  line.sendBytes("AT");
  platform.idle(millis(1500));
  line.sendLine("Z");
  EXPECT_THAT(remote().sent(), ElementsAre(SentByte{0, 'A'}, SentByte{0, 'T'}, SentByte{millis(1500), 'Z'},
                                           SentByte{millis(1500), '\r'}));
  EXPECT_EQ(remote().sentText(), "ATZ\r");
  remote().clearSent();
  EXPECT_EQ(remote().sentText(), "");
}

TEST_F(HeadlessPlatformTest, OpenChecksTheSpecificationAndFailsAsScripted) {
  SerialLine& line = platform.line();
  remote().failDevice("/dev/ttyS1", ErrorCondition::DeviceUnavailable);
  struct Case {
    const char* spec;
    std::optional<ErrorCondition> failure;
  };
  const Case cases[] = {
      {"COM1:300,E,7,1,CS,DS", std::nullopt},
      {"COM1:300,X,7,1", ErrorCondition::BadFileName},
      {"COM2:1200,N,8,1", ErrorCondition::DeviceUnavailable},
      {"/dev/pts/7:2400,N,8,1", std::nullopt},
  };
  for (const auto& c : cases) {
    if (c.failure) {
      EXPECT_EQ(conditionOf([&] { line.openLine(c.spec); }), *c.failure) << c.spec;
    } else {
      EXPECT_NO_THROW(line.openLine(c.spec)) << c.spec;
      EXPECT_TRUE(remote().dtr());
    }
    ASSERT_FALSE(remote().events().empty());
    EXPECT_EQ(remote().events().back().spec, c.spec);
    EXPECT_EQ(remote().events().back().failure, c.failure) << c.spec;
  }
  EXPECT_EQ(remote().spec()->devicePath, "/dev/pts/7");
  remote().failNextOpen(ErrorCondition::DeviceUnavailable);
  EXPECT_EQ(conditionOf([&] { line.openLine("COM1:300,E,7,1"); }), ErrorCondition::DeviceUnavailable);
  EXPECT_NO_THROW(line.openLine("COM1:300,E,7,1"));
  line.closeLine();
  EXPECT_FALSE(remote().dtr());
  EXPECT_EQ(remote().events().back().kind, LineEvent::Kind::Close);
}

TEST_F(HeadlessPlatformTest, LineFaultsHappenOnceAndLoseNothing) {
  SerialLine& line = platform.line();
  EXPECT_EQ(conditionOf([&] { line.sendBytes("x"); }), ErrorCondition::BadFileNumber);
  line.openLine("COM1:300,E,7,1,CS,DS");
  remote().failNextSend(ErrorCondition::DeviceTimeout);
  EXPECT_EQ(conditionOf([&] { line.sendBytes("lost"); }), ErrorCondition::DeviceTimeout);
  line.sendBytes("ok");
  EXPECT_EQ(remote().sentText(), "ok");
  remote().deliverNow("in");
  for (auto c : {ErrorCondition::CommBufferOverflow, ErrorCondition::DeviceIoError}) {
    remote().failNextPending(c);
    EXPECT_EQ(conditionOf([&] { line.pendingCount(); }), c);
    EXPECT_EQ(line.pendingCount(), 2u);
  }
}

// A device that goes away: what came before still comes, then the line fails as lost,
// once for the queue and at every send; what was scripted for later never comes, and
// the line opened again works.
TEST_F(HeadlessPlatformTest, ALostLineGivesWhatCameBeforeItThenFailsAsLost) {
  SerialLine& line = platform.line();
  line.openLine("COM1:9600,N,8,1");
  auto lost = [](const std::function<void()>& action) {
    try {
      action();
    } catch (const Failure& f) {
      return f.condition() == ErrorCondition::DeviceIoError && f.lineLost();
    }
    return false;
  };
  remote().deliver(millis(100), "ab");
  remote().deliver(millis(200), "cd");
  remote().deliver(millis(300), "ef");
  remote().loseLineAt(millis(200));
  EXPECT_EQ(remote().nextDelivery(), millis(100));
  clock().advanceTo(millis(150));
  line.sendBytes("x");
  EXPECT_EQ(line.pendingCount(), 2u);
  EXPECT_EQ(line.receiveBytes(2), "ab");
  EXPECT_EQ(remote().nextDelivery(), millis(200)) << "woken for the loss";
  clock().advanceTo(millis(200));
  EXPECT_EQ(line.pendingCount(), 2u) << "the bytes of the moment of the loss come first";
  EXPECT_EQ(line.receiveBytes(2), "cd");
  EXPECT_TRUE(lost([&] { line.pendingCount(); }));
  EXPECT_EQ(line.pendingCount(), 0u) << "told once";
  EXPECT_TRUE(lost([&] { line.sendBytes("y"); }));
  EXPECT_TRUE(lost([&] { line.sendBytes("y"); }));
  clock().advanceTo(millis(400));
  EXPECT_EQ(line.pendingCount(), 0u);
  EXPECT_EQ(remote().nextDelivery(), std::nullopt);
  EXPECT_EQ(remote().sentText(), "x");

  line.closeLine();
  line.openLine("COM1:9600,N,8,1");
  line.sendBytes("z");
  EXPECT_EQ(remote().sentText(), "xz");
  EXPECT_EQ(line.pendingCount(), 0u);
  EXPECT_EQ(remote().undelivered(), 0u) << "what was to come after the loss is gone";
}

TEST_F(HeadlessPlatformTest, HandshakeWaitsRunOutUnlessTheOptionsSayNeverWait) {
  SerialLine& line = platform.line();
  remote().setClearToSend(false);
  line.openLine("COM1:300,E,7,1");
  EXPECT_EQ(conditionOf([&] { line.sendBytes("x"); }), ErrorCondition::DeviceTimeout);
  EXPECT_EQ(now(), millis(1000));
  line.openLine("COM1:300,E,7,1,CS");
  line.sendBytes("y");
  remote().setDataSetReady(false);
  EXPECT_EQ(conditionOf([&] { line.sendBytes("z"); }), ErrorCondition::DeviceTimeout);
  EXPECT_EQ(remote().sentText(), "y");
}

TEST_F(HeadlessPlatformTest, BreakHoldsThreeTicksAndSet450IsRecorded) {
  SerialLine& line = platform.line();
  line.openLine("COM2:300,N,8,1,CS,DS");
  line.set450();
  line.sendBreak();
  EXPECT_EQ(now(), ticksToMicros(3));
  const auto& events = remote().events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].kind, LineEvent::Kind::Set450);
  EXPECT_EQ(events[2].kind, LineEvent::Kind::Break);
  EXPECT_EQ(events[2].time, 0);
}

// --- line speed, paced remote bytes and responders

// Takes what arrives on the line, through the platform's idle, until time `until`;
// each byte with the time it entered the queue.
std::vector<SentByte> receiveUntil(HeadlessPlatform& platform, Micros until) {
  std::vector<SentByte> got;
  SerialLine& line = platform.line();
  for (;;) {
    for (char c : line.receiveBytes(line.pendingCount())) got.push_back({platform.clock().now(), c});
    if (platform.clock().now() >= until) return got;
    platform.idle(until);
  }
}

Bytes textOf(const std::vector<SentByte>& bytes) {
  Bytes out;
  for (const auto& b : bytes) out += b.byte;
  return out;
}

TEST_F(HeadlessPlatformTest, ByteTimeFollowsTheSpeedAndFormatOfTheLine) {
  struct Case {
    const char* spec;
    bool set450;
    Micros oneByte;
    Micros threeBytes;
  };
  const Case cases[] = {
      {"COM1:300,E,7,1", false, 33'333, 100'000},  // 10 bits
      {"COM1:300,N,8,1", false, 33'333, 100'000},  // 10 bits
      {"COM1:1200,E,7,2", false, 9'166, 27'500},   // 11 bits
      {"COM1:2400,N,5,1", false, 2'916, 8'750},    // 7 bits
      {"COM1:300,N,8,1", true, 22'222, 66'666},    // set450: 10 bits at 450 bit/s
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    platform.line().openLine(c.spec);
    if (c.set450) platform.line().set450();
    EXPECT_EQ(remote().durationOf(1), c.oneByte);
    EXPECT_EQ(remote().durationOf(3), c.threeBytes);
  }
  // The time line of the bytes does not drift with their number.
  platform.line().openLine("COM1:300,E,7,1");
  EXPECT_EQ(remote().durationOf(300), seconds(10));
}

TEST_F(HeadlessPlatformTest, SentBytesTakeTheirTimeAndTheTransmitterEmptiesAfterTheLast) {
  SerialLine& line = platform.line();
  line.openLine("COM1:300,E,7,1,CS,DS");
  remote().setByteTiming(true);
  EXPECT_TRUE(line.transmitterEmpty());
  line.sendBytes("AT");
  line.sendLine("Z");  // right behind the first two
  EXPECT_EQ(now(), 0);  // the send returns at once; the bytes go out on the clock
  EXPECT_THAT(remote().sent(), ElementsAre(SentByte{33'333, 'A'}, SentByte{66'666, 'T'}, SentByte{100'000, 'Z'},
                                           SentByte{133'333, '\r'}));
  EXPECT_FALSE(line.transmitterEmpty());
  platform.idle(133'332);
  EXPECT_FALSE(line.transmitterEmpty());
  platform.idle(133'333);
  EXPECT_TRUE(line.transmitterEmpty());
  // A send after a pause starts at its own time.
  platform.idle(seconds(1));
  line.sendBytes("x");
  EXPECT_EQ(remote().sent().back(), (SentByte{seconds(1) + 33'333, 'x'}));
}

TEST_F(HeadlessPlatformTest, SendBeyondTheBufferWaitsForTheLineAndServesTheRemoteMeanwhile) {
  SerialLine& line = platform.line();
  line.openLine("COM1:9600,N,8,1,CS,DS");
  remote().setByteTiming(true);
  remote().deliver(millis(50), "meanwhile");
  const std::size_t extra = 100;
  const Micros idlesBefore = static_cast<Micros>(platform.idleCount());
  line.sendBytes(Bytes(ScriptedSerialLine::kTransmitBuffer + extra, 'b'));
  // It returns once what is left fits the buffer, having waited through idle.
  EXPECT_EQ(now(), remote().durationOf(ScriptedSerialLine::kTransmitBuffer + extra) -
                       remote().durationOf(ScriptedSerialLine::kTransmitBuffer));
  EXPECT_GT(static_cast<Micros>(platform.idleCount()), idlesBefore);
  EXPECT_EQ(line.receiveBytes(line.pendingCount()), "meanwhile");
  EXPECT_FALSE(line.transmitterEmpty());
  platform.idle(remote().durationOf(ScriptedSerialLine::kTransmitBuffer + extra));
  EXPECT_TRUE(line.transmitterEmpty());
}

TEST_F(HeadlessPlatformTest, PacedRemoteBytesArriveOneByOneAndQueueBehindEachOther) {
  platform.line().openLine("COM1:1200,N,8,1,CS,DS");  // 8333 us a byte
  remote().deliverPaced(seconds(1), "OK");
  remote().deliverPaced(seconds(1), "!");  // the remote is still sending "OK"
  remote().deliver(seconds(1), "now");     // unpaced bytes come at their time
  EXPECT_EQ(remote().remoteBusyUntil(), seconds(1) + 25'000);
  auto got = receiveUntil(platform, seconds(2));
  EXPECT_THAT(got, ElementsAre(SentByte{seconds(1), 'n'}, SentByte{seconds(1), 'o'}, SentByte{seconds(1), 'w'},
                               SentByte{seconds(1) + 8'333, 'O'}, SentByte{seconds(1) + 16'666, 'K'},
                               SentByte{seconds(1) + 25'000, '!'}));
}

// A responder playing an XMODEM receiver: it answers each whole 132-byte block with
// ACK, however the block is split into sends, as soon as its last byte has arrived.
TEST_F(HeadlessPlatformTest, ResponderAnswersWhatTheProgramSendsWhenItHasArrived) {
  SerialLine& line = platform.line();
  line.openLine("COM1:1200,N,8,1,CS,DS");
  remote().setByteTiming(true);
  Bytes block;
  std::vector<Micros> completeAt;
  remote().setResponder([&](ByteView bytes, Micros arrived) {
    block += bytes;
    if (block.size() < 132) return;
    block.erase(0, 132);
    completeAt.push_back(arrived);
    remote().deliverPaced(arrived, "\x06");
  });
  Bytes first = "\x01\x01\xfe" + Bytes(129, 'd');
  line.sendBytes(first.substr(0, 3));
  line.sendBytes(first.substr(3));
  EXPECT_EQ(line.pendingCount(), 0u);
  auto got = receiveUntil(platform, seconds(5));
  ASSERT_THAT(completeAt, ElementsAre(remote().durationOf(132)));
  EXPECT_THAT(got, ElementsAre(SentByte{remote().durationOf(133), '\x06'}));
  // Without byte timing the answer comes at the time of the send.
  remote().setByteTiming(false);
  line.sendBytes(Bytes(132, 'e'));
  EXPECT_THAT(completeAt, ElementsAre(remote().durationOf(132), seconds(5)));
  remote().setResponder({});
  line.sendBytes(Bytes(132, 'f'));
  EXPECT_EQ(completeAt.size(), 2u);
}

TEST_F(HeadlessPlatformTest, HayesModemAnswersCommandsAndDialsBusyThenConnect) {
  SerialLine& line = platform.line();
  line.openLine("COM1:1200,N,8,1,CS,DS");
  const Micros byte = remote().durationOf(1);
  HayesModem modem(remote());
  modem.setDialResults({"BUSY", "CONNECT 1200"});

  line.sendLine("ATZ");
  line.sendLine("not a command");  // no answer
  auto got = receiveUntil(platform, seconds(1));
  EXPECT_EQ(textOf(got), "\r\nOK\r\n");
  EXPECT_EQ(got.front().time, HayesModem::kCommandDelay + byte);

  Micros dialed = now();
  line.sendLine("ATDT5551234");
  got = receiveUntil(platform, now() + seconds(5));
  EXPECT_EQ(textOf(got), "\r\nBUSY\r\n");
  EXPECT_EQ(got.front().time, dialed + HayesModem::kDialDelay + byte);
  EXPECT_FALSE(modem.onLine());

  // With echo, the dial command comes back as it arrives, then the result.
  modem.setEcho(true);
  dialed = now();
  line.sendLine("ATDT5551234");
  got = receiveUntil(platform, now() + seconds(5));
  EXPECT_EQ(textOf(got), "ATDT5551234\r\r\nCONNECT 1200\r\n");
  EXPECT_EQ(got.front().time, dialed + byte);
  EXPECT_TRUE(modem.onLine());

  // On line, bytes are data until "+++" brings the modem back to commands.
  line.sendBytes("hello+++");
  got = receiveUntil(platform, now() + seconds(2));
  EXPECT_EQ(textOf(got), "\r\nOK\r\n");
  EXPECT_FALSE(modem.onLine());
  line.sendLine("ATH");
  EXPECT_EQ(textOf(receiveUntil(platform, now() + seconds(1))), "ATH\r\r\nOK\r\n");

  EXPECT_EQ(modem.data(), "hello+++");
  EXPECT_THAT(modem.commands(), ElementsAre("ATZ", "ATDT5551234", "ATDT5551234", "ATH"));
  EXPECT_EQ(modem.dialCount(), 2u);
  // The last result answers every further dial.
  modem.setEcho(false);
  line.sendLine("atdt1");
  EXPECT_EQ(textOf(receiveUntil(platform, now() + seconds(5))), "\r\nCONNECT 1200\r\n");
}

TEST_F(HeadlessPlatformTest, HayesModemEchoKeepsPaceWithTimedBytes) {
  SerialLine& line = platform.line();
  line.openLine("COM1:300,E,7,1");
  remote().setByteTiming(true);
  HayesModem modem(remote());
  modem.setEcho(true);
  line.sendLine("AT");
  auto got = receiveUntil(platform, seconds(2));
  ASSERT_EQ(textOf(got), "AT\r\r\nOK\r\n");
  // Each echoed byte is back one byte time after it has arrived.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(got[i].time, remote().sent()[i].time + remote().durationOf(1)) << i;
}

// --- printers

TEST_F(HeadlessPlatformTest, PrinterWidthBreaksLinesBeforeACharacterPastTheWidth) {
  struct Case {
    std::optional<int> width;
    Bytes text;
    Bytes printed;
  };
  const Case cases[] = {
      {std::nullopt, Bytes(80, 'x') + "\r\n" + Bytes(81, 'y'), Bytes(80, 'x') + "\r\n" + Bytes(80, 'y') + "\r\ny"},
      {10, "abcdefghijkl", "abcdefghij\r\nkl"},
      {5, "abc\r\nabcdefg", "abc\r\nabcde\r\nfg"},
      {3, "abc\ndef", "abc\ndef"},
      {255, Bytes(300, 'z'), Bytes(300, 'z')},
  };
  for (const auto& c : cases) {
    RecordingPrinters printers(clock());
    if (c.width) printers.setPrinterWidth("LPT2:", *c.width);
    auto out = printers.openPrinter("lpt2:");
    out->printText(c.text);
    out->close();
    EXPECT_EQ(printers.output("LPT2:"), c.printed) << c.text;
  }
}

TEST_F(HeadlessPlatformTest, PrintersByNameKeepOutputAcrossOpensAndTakeTheWidthAtOpen) {
  RecordingPrinters& printers = platform.printerLog();
  for (const char* bad : {"COM1:", "LPT4:", "", "|  "})
    EXPECT_EQ(conditionOf([&] { printers.openPrinter(bad); }), ErrorCondition::DeviceTimeout) << bad;
  for (int bad : {0, 256})
    EXPECT_EQ(conditionOf([&] { printers.setPrinterWidth("LPT1:", bad); }), ErrorCondition::IllegalFunctionCall);
  auto first = printers.openPrinter("Prn:");
  printers.setPrinterWidth("PRN:", 2);
  first->printLine("abc");  // opened before the width was set
  first->close();
  auto second = printers.openPrinter("PRN:");
  second->printText("abc");
  second->close();
  EXPECT_EQ(printers.output("prn:"), "abc\r\nab\r\nc");
  auto pipe = printers.openPrinter("|lp -d x");
  pipe->printText("p");
  EXPECT_EQ(printers.openCount(), 1);
  pipe->close();
  EXPECT_EQ(printers.output("|lp -d x"), "p");
  EXPECT_EQ(printers.output("LPT1:"), "");
  EXPECT_EQ(printers.openCount(), 0);
  EXPECT_EQ(printers.events().size(), 7u);  // open, width, close, open, close, open, close
}

TEST_F(HeadlessPlatformTest, PrinterFaultsHappenOnceAndPrintNothing) {
  RecordingPrinters& printers = platform.printerLog();
  printers.failNext(RecordingPrinters::Step::Open, ErrorCondition::DeviceTimeout);
  EXPECT_EQ(conditionOf([&] { printers.openPrinter("LPT1:"); }), ErrorCondition::DeviceTimeout);
  auto out = printers.openPrinter("LPT1:");
  for (auto c : {ErrorCondition::OutOfPaper, ErrorCondition::DeviceTimeout, ErrorCondition::DeviceIoError}) {
    printers.failNext(RecordingPrinters::Step::Print, c);
    EXPECT_EQ(conditionOf([&] { out->printText("lost"); }), c);
  }
  out->printText("kept");
  printers.failNext(RecordingPrinters::Step::Close, ErrorCondition::DeviceIoError);
  EXPECT_EQ(conditionOf([&] { out->close(); }), ErrorCondition::DeviceIoError);
  EXPECT_EQ(printers.openCount(), 0);
  EXPECT_EQ(printers.output("LPT1:"), "kept");
}

// --- the fixture itself

TEST_F(HeadlessPlatformTest, FilesLandInTheTemporaryDirectoryAndTheScreenReadsAsRows) {
  EXPECT_EQ(std::filesystem::current_path(), dir.path());
  auto file = platform.files().open("b:note.txt", OpenMode::Output);
  file->write("hello");
  file->close();
  EXPECT_EQ(readFile("note.txt"), "hello");
  screen().writeText("first\rsecond  ");
  std::vector<std::string> rows = screenRows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "first");
  EXPECT_EQ(rows[1], "second");
  EXPECT_EQ(rows[2], "");
}

}  // namespace
}  // namespace corvane
