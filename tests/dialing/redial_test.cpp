// Alt-Q against a modem whose answers arrive at virtual times, and the Alt-Z call timer.
#include "dialing/redial.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "dialing_fixture.h"
#include "session/status_line.h"

namespace corvane {
namespace {

using namespace pckeys;
using ::testing::StartsWith;

// Tests redialing against a modem that answers on virtual time. deliverIn, pressIn and typeIn only
// put answers and keys on a schedule, which runLoop then plays out, so a test must schedule
// everything before that call. The Redial tests compare what was sent, and when, with tick counts
// turned into seconds. The call timer tests check the minutes worked out from two clock texts and
// the box that shows them.
constexpr const char* kDial = "ATDT555-0100\r";

class Redial : public DialingFixture {
 protected:
  void SetUp() override {
    startQuietly();
    // Set directly, in place of an earlier dial, so these tests write no corvane.dir. Command,
    // number and a closing \r together give kDial.
    state().redialNumber = "555-0100";
    state().dialing.modemCommand = "ATDT";
    state().dialing.lastName = leftAligned("RIVER BBS", 24);
    t0 = now();
  }
  // The virtual times at which each dial command began to go out.
  std::vector<Micros> dialTimes() {
    std::vector<Micros> times;
    const Bytes sent = remote().sentText();
    // sent() holds one timed item for each byte of sentText(), so the place where a command is
    // found in the text also finds the time of its first byte.
    for (size_t at = sent.find(kDial); at != Bytes::npos; at = sent.find(kDial, at + 1))
      times.push_back(remote().sent()[at].time);
    return times;
  }
  static double secondsBetween(Micros a, Micros b) { return static_cast<double>(b - a) / 1e6; }
  Micros t0 = 0;
};

// A wait of n ticks is n ticks and the one-tick silence after it.
double waitSeconds(double ticks) { return (ticks + 1) / 18.2; }
// The tone of an attempt, which the first wait for its answer waits out.
constexpr double kDialTone = 2 / 18.2;

TEST_F(Redial, RedialsThroughTwoBusyAnswersToTheConnectAndTheAlarm) {
  deliverIn(seconds(1), "\r\nBUSY\r\n");
  deliverIn(seconds(30), "\r\nBUSY\r\n");
  deliverIn(seconds(60), "\r\nCONNECT 1200\r\n");
  pressIn(0, alt('Q'));
  typeIn(seconds(70), "ab");  // a ends the alarm, b stays for the terminal
  runLoop();

  const auto dials = dialTimes();
  ASSERT_EQ(dials.size(), 3u) << remote().sentText();
  // Each failed attempt: the answer read in two answer waits (40 ticks at 300 baud),
  // then the redial pause of 19 waits of 20 ticks.
  EXPECT_NEAR(secondsBetween(dials[0], dials[1]), kDialTone + 2 * waitSeconds(40) + 19 * waitSeconds(20), 0.01);
  EXPECT_EQ(remote().sentText(), std::string(kDial) + kDial + kDial + "b");
  EXPECT_EQ(row(1), "===REDIALING " + leftAligned("RIVER BBS", 24) + " at 10:00:00");
  EXPECT_EQ(row(4), "BUSY") << "the answers are shown as they came";
  // The second attempt starts 26.5 seconds after the first: 2 ticks of tone, 2 x 41 of answer
  // waits and 19 x 21 of pause make 483 ticks, divided by 18.2.
  EXPECT_EQ(rowWith("at 10:00:26"), 6) << screenDump();
  EXPECT_EQ(row(14), "CONNECT 1200") << screenDump();
  EXPECT_EQ(row(19), "") << screenDump();
  EXPECT_EQ(row(17), "===CONNECTED WITH RIVER BBS") << screenDump();
  EXPECT_EQ(row(25).substr(1), kHelpLineText);
  EXPECT_EQ(state().dialing.callStart.substr(0, 5), "10:01");
  // The alarm sounds from the connect to the key, two tones every 8 ticks, and stops.
  const auto& rings = platform.bell().times();
  const auto ringsBetween = [&](Micros from, Micros to) {
    return std::count_if(rings.begin(), rings.end(), [&](Micros t) { return t >= from && t < to; });
  };
  // Four seconds are 72.8 ticks, which hold nine rounds of 8 ticks with two tones each.
  EXPECT_EQ(ringsBetween(t0 + seconds(66), t0 + seconds(70)), 18);
  // A round lasts 0.44 seconds, so half a second after the key covers one already under way.
  EXPECT_EQ(ringsBetween(t0 + seconds(70.5), t0 + seconds(1000)), 0);
}

TEST_F(Redial, AKeyWhilePausingStopsItAndOnlyThatKeyIsTaken) {
  deliverIn(seconds(1), "BUSY\r\n");
  pressIn(0, alt('Q'));
  // BUSY is dealt with about 4.6 seconds after the dial and the pause runs until 26.5, so 10
  // seconds falls inside it. The k is used up by the stop, which sends the two \r; z goes on to
  // the line.
  typeIn(seconds(10), "kz");
  runLoop();
  EXPECT_EQ(remote().sentText(), std::string(kDial) + "\r\r" + "z");
  EXPECT_EQ(row(1), "===REDIAL TERMINATED...back in terminal mode");
  EXPECT_EQ(row(2), "===Proceed...");
  EXPECT_EQ(row(25).substr(1), kHelpLineText);
}

TEST_F(Redial, AKeyWhileWaitingForTheAnswerStopsIt) {
  pressIn(0, alt('Q'));
  // Two answer waits at 300 baud are over after about 4.6 seconds; silence is no failed attempt,
  // so the program is still waiting here.
  typeIn(seconds(5), "k");
  runLoop();
  EXPECT_EQ(remote().sentText(), std::string(kDial) + "\r\r");
  EXPECT_EQ(row(1), "===REDIAL TERMINATED...back in terminal mode");
}

TEST_F(Redial, TheModemsEchoKeepsItWaitingAndBit7IsCleared) {
  // The echo alone, then (long after) the connect message with bit 7 set on every byte.
  deliverIn(seconds(0.2), "ATDT555-0100\r");
  std::string high = "CONNECT 2400\r\n";
  for (char& c : high) c = static_cast<char>(c | 0x80);
  deliverIn(seconds(40), high);
  pressIn(0, alt('Q'));
  typeIn(seconds(50), "x");
  runLoop();
  // An echo taken for a failed answer would have led to a second dial after some 26 seconds, well
  // before the connect at 40.
  EXPECT_EQ(dialTimes().size(), 1u);
  EXPECT_TRUE(rowWith("CONNECT 2400")) << screenDump();
  EXPECT_TRUE(rowWith("===CONNECTED WITH RIVER BBS")) << screenDump();
  EXPECT_EQ(remote().sentText(), kDial);
}

TEST_F(Redial, AnAnswerHoldingTheEchoAndTheConnectCountsAsEcho) {
  // Both come in together, so the whole answer is passed over as echo, CONNECT included, and the x
  // at 30 seconds finds the program still waiting.
  deliverIn(seconds(0.2), "ATDT555-0100\r\r\nCONNECT\r\n");
  pressIn(0, alt('Q'));
  typeIn(seconds(30), "x");
  runLoop();
  EXPECT_FALSE(rowWith("===CONNECTED WITH")) << screenDump();
  EXPECT_EQ(row(1), "===REDIAL TERMINATED...back in terminal mode");
}

TEST_F(Redial, TheAnswerTimeFollowsTheBaudRateAndThePauseTheRedialDelay) {
  // The pause is one wait fewer than the delay but at least one: 20 gives 19, while 2, 1 and 0 all
  // give 1. At 1200 baud with delay 2, the dials are 2 + 2 x 11 + 21 = 45 ticks apart, about 2.5
  // seconds.
  const struct {
    const char* baud;
    int delay;
    double answerTicks;
    int waits;  // of 20 ticks between the attempts
  } cases[] = {{"300", 20, 40, 19}, {"1200", 20, 10, 19}, {"1200", 2, 10, 1}, {"1200", 1, 10, 1}, {"1200", 0, 10, 1}};
  for (const auto& c : cases) {
    // dialTimes reads everything sent so far, so the dials of the case before must go first.
    remote().clearSent();
    const CommParams& p = state().commParams;
    state().commParams = CommParams(c.baud, p.parity(), p.dataBits(), p.stopBits());
    session->defaults.redialDelay = static_cast<std::int16_t>(c.delay);
    t0 = now();
    // Only the first attempt gets an answer; the second waits on until the k.
    deliverIn(seconds(0.1), "NO CARRIER\r\n");
    pressIn(0, alt('Q'));
    typeIn(seconds(60), "k");
    runLoop();
    const auto dials = dialTimes();
    ASSERT_GE(dials.size(), 2u) << c.baud << " " << c.delay;
    EXPECT_NEAR(secondsBetween(dials[0], dials[1]),
                kDialTone + 2 * waitSeconds(c.answerTicks) + c.waits * waitSeconds(20), 0.01)
        << c.baud << " " << c.delay;
  }
}

TEST_F(Redial, AfterAManualDialTheNameIsEmpty) {
  state().dialing.lastName.clear();
  pressIn(0, alt('Q'));
  typeIn(seconds(1), "k");
  runLoop();
  EXPECT_EQ(row(1), "===REDIAL TERMINATED...back in terminal mode");
  EXPECT_EQ(state().dialing.lastName, "");
}

// Only hours and minutes count, so 10:00:59 to 10:01:00 is 1. An end earlier than the start gains
// a day: 3 - 1438 + 1440 = 5. A start that is no time gives 0.
TEST(CallTimer, ElapsedMinutesIgnoreSecondsAndRunPastMidnight) {
  const struct {
    const char *start, *now;
    int minutes;
  } cases[] = {{"", "10:00:00", 0},         {"--", "10:00:00", 0},        {"23:58:00", "00:03:00", 5},
               {"10:00:59", "10:01:00", 1}, {"10:00:00", "10:00:59", 0}, {"09:30:00", "11:45:10", 135}};
  for (const auto& c : cases) EXPECT_EQ(elapsedMinutes(c.start, c.now), c.minutes) << c.start << " " << c.now;
}

class CallTimerBox : public DialingFixture {};

TEST_F(CallTimerBox, DrawsTheBoxAndPutsTheCursorBack) {
  startQuietly();
  clock().setLocalTime({2026, 12, 22, 23, 58, 0});
  state().dialing.callStart = "23:58:30";
  clock().setLocalTime({2026, 12, 23, 0, 10, 0});
  screen().moveCursor(7, 9);
  pressAndRun({alt('Z')});
  EXPECT_EQ(rowText(screen(), 1).substr(38, 40), "\xd5" + std::string(38, '\xcd') + "\xb8");
  EXPECT_EQ(rowText(screen(), 2).substr(38, 40), "\xb3  Elapsed time this call =  12  min   \xb3");
  EXPECT_EQ(rowText(screen(), 3).substr(38, 40), "\xc0" + std::string(38, '\xcd') + "\xd9");
  // The box begins in column 39, which puts the first digit of the 12 in column 68; only the
  // number is highlighted, not the label at 50 or the border at 78.
  EXPECT_EQ(screen().colourAt(2, 68).foreground, state().highlight);
  EXPECT_EQ(screen().colourAt(2, 78).foreground, state().foreground);
  EXPECT_EQ(screen().colourAt(2, 50).foreground, state().foreground);
  EXPECT_EQ(cursor(), std::make_pair(7, 9));
}

TEST_F(CallTimerBox, TheEarlierEditionStartsWithNoCallAndShowsZero) {
  startQuietly(Edition::earlier());
  EXPECT_EQ(state().dialing.callStart, "--");
  pressAndRun({alt('Z')});
  // A number of one digit is followed by one more blank, so the right border stays in its column.
  EXPECT_EQ(rowText(screen(), 2).substr(38, 40), "\xb3  Elapsed time this call =  0  min    \xb3");
  startQuietly();
  EXPECT_EQ(state().dialing.callStart, "");
}

}  // namespace
}  // namespace corvane
