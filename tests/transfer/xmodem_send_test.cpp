// The XMODEM sender on the headless platform: blocks and filler, answers, re-sends,
// the end marker, its waits in virtual time, cancels both ways and line failures.
#include "transfer/transfer_driver.h"
#include "transfer/xmodem.h"

#include <gmock/gmock.h>

#include "platform/scan_codes.h"
#include "session/resume.h"
#include "xmodem_fixture.h"
#include "session/error_handler.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;

class XmodemSend : public XmodemFixture {
 protected:
  // Answers scripted one after another, `gap` apart, the first `gap` from now.
  void answer(const std::vector<char>& answers, Micros gap = millis(100)) {
    Micros at = now();
    for (char a : answers) remote().deliver(at += gap, std::string(1, a));
  }
  TransferEnd send() {
    std::optional<TransferEnd> end;
    EXPECT_FALSE(runUntilScriptEnds([&] { end = sendFile(session(), kXmodem); })) << screenText();
    return end.value_or(TransferEnd::Stopped);
  }
  static std::string content(std::size_t n) {
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 31 + 5) & 0xFF);
    return out;
  }
  // The blocks that carry `file`, filled up with NULs.
  static std::string blocksOf(const std::string& file) {
    std::string out;
    long n = 1;
    for (std::size_t at = 0; at < file.size() || n == 1; at += 128, ++n)
      out += xmodem::makeBlock(n, at < file.size() ? file.substr(at, 128) : "");
    return out;
  }
};

struct FileCase {
  const char* name;
  std::size_t length;
  int blocks;
};

class XmodemSendFile : public XmodemSend, public ::testing::WithParamInterface<FileCase> {};

TEST_P(XmodemSendFile, GoesAsBlocksWithFillerThenTheEndMarker) {
  const std::string file = content(GetParam().length);
  startTransmission(file);
  std::vector<char> answers{NAK};
  for (int i = 0; i < GetParam().blocks + 1; ++i) answers.push_back(ACK);
  answer(answers);
  EXPECT_EQ(send(), TransferEnd::Ended);
  const std::string expected = blocksOf(file);
  ASSERT_EQ(expected.size(), GetParam().blocks * xmodem::kBlockSize);
  EXPECT_EQ(sent(), expected + EOT);
  EXPECT_THAT(screenRows(), ::testing::IsSupersetOf({"===TRANSMIT FILE WITH XMODEM===", "***Holding for Start...",
                                                     "Sending Block # 1 - verified"}));
  EXPECT_THAT(screenText(), HasSubstr("***Sending End Marker - verified"));
}

INSTANTIATE_TEST_SUITE_P(Lengths, XmodemSendFile,
                         ::testing::Values(FileCase{"Empty", 0, 1}, FileCase{"OneByte", 1, 1},
                                           FileCase{"OneRecord", 128, 1}, FileCase{"TwoRecords", 256, 2},
                                           FileCase{"ThreeHundred", 300, 3}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(XmodemSend, TheCarrierIsWatchedWhileTheSendRuns) {
  std::vector<bool> watchedAtEachSend;
  remote().setResponder([&](ByteView, Micros) { watchedAtEachSend.push_back(remote().carrierWatched()); });
  startTransmission(content(10));
  answer({NAK, ACK, ACK});
  EXPECT_EQ(send(), TransferEnd::Ended);
  EXPECT_EQ(watchedAtEachSend, std::vector<bool>(2, true));
  EXPECT_FALSE(remote().carrierWatched());
}

TEST_F(XmodemSend, The300ByteFileEndsWith44BytesAnd84Nuls) {
  const std::string file = content(300);
  startTransmission(file);
  answer({NAK, ACK, ACK, ACK, ACK});
  send();
  const std::string third = sent().substr(2 * xmodem::kBlockSize, xmodem::kBlockSize);
  EXPECT_EQ(third.substr(0, 3), seq({SOH, 3, static_cast<char>(252)}));
  EXPECT_EQ(third.substr(3, 44), file.substr(256));
  EXPECT_EQ(third.substr(47, 84), std::string(84, '\0'));
}

TEST_F(XmodemSend, Block256CarriesNumber0AndComplement255) {
  startTransmission(content(257 * 128));
  std::vector<char> answers{NAK};
  answers.insert(answers.end(), 258, ACK);
  answer(answers, millis(10));
  EXPECT_EQ(send(), TransferEnd::Ended);
  EXPECT_EQ(sent().substr(255 * xmodem::kBlockSize, 3), seq({SOH, 0, static_cast<char>(255)}));
  EXPECT_EQ(sent().substr(256 * xmodem::kBlockSize, 3), seq({SOH, 1, static_cast<char>(254)}));
  EXPECT_THAT(screenText(), HasSubstr("Sending Block # 257 - verified"));
}

TEST_F(XmodemSend, NakReSendsTheLastBlockAndAfterTheEndMarkerTheMarker) {
  const std::string file = content(200);
  startTransmission(file);
  answer({NAK, ACK, NAK, ACK, NAK, ACK});
  EXPECT_EQ(send(), TransferEnd::Ended);
  const std::string b = blocksOf(file);
  EXPECT_EQ(sent(), b.substr(0, 132) + b.substr(132) + b.substr(132) + EOT + EOT);
  EXPECT_THAT(screenText(), HasSubstr("***Re-sending block..."));
}

TEST_F(XmodemSend, StrayBytesBeforeTheStartAreDroppedOneByOne) {
  startTransmission(content(10));
  remote().deliver(millis(100), std::string("C\r") + ACK + NAK);
  answer({ACK, ACK}, millis(200));
  EXPECT_EQ(send(), TransferEnd::Ended);
  EXPECT_EQ(sent(), blocksOf(content(10)) + EOT);
}

// Waiting for the start each byte counts alone: an ACK right behind the NAK answers
// the first block, and what follows a CAN stays on the line for the terminal.
TEST_F(XmodemSend, TheStartIsReadByteByByte) {
  startTransmission(content(10));
  remote().deliver(millis(100), std::string{NAK, ACK});
  remote().deliver(millis(200), std::string(1, ACK));
  EXPECT_EQ(send(), TransferEnd::Ended);
  EXPECT_EQ(sent(), blocksOf(content(10)) + EOT);

  remote().clearSent();
  startTransmission(content(10));
  remote().deliver(now() + millis(100), std::string{CAN, 'a', 'b'});
  EXPECT_EQ(send(), TransferEnd::Stopped);
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(remote().queued(), 2u);
}

TEST_F(XmodemSend, AckWithCrIsNoAnswerAndTheBlockGoesAgainAfterTheQuietPeriod) {
  startTransmission(content(10));
  remote().deliver(millis(100), std::string(1, NAK));
  remote().deliver(millis(200), std::string{ACK, '\r'});
  remote().deliver(seconds(12), std::string(1, ACK));
  remote().deliver(seconds(12.1), std::string(1, ACK));
  EXPECT_EQ(send(), TransferEnd::Ended);
  const std::string b = blocksOf(content(10));
  EXPECT_EQ(sent(), b + b + EOT);
  const auto& bytes = remote().sent();
  EXPECT_NEAR(static_cast<double>(bytes[132].time) / 1e6, 10.1, 1.0);
}

TEST_F(XmodemSend, WithoutAReceiverCanAfterAbout100Seconds) {
  startTransmission(content(10));
  EXPECT_EQ(send(), TransferEnd::Stopped);
  EXPECT_EQ(sent(), std::string(1, CAN));
  EXPECT_NEAR(static_cast<double>(remote().sent()[0].time) / 1e6, 100, 1.0);
  EXPECT_THAT(screenText(), HasSubstr("***Cancelled by Transmitter"));
}

// Each quiet period re-sends and counts one error: the thirteenth gives up.
TEST_F(XmodemSend, AReceiverFallenSilentGetsTheBlockEveryTenSecondsThenCan) {
  startTransmission(content(10));
  answer({NAK});
  EXPECT_EQ(send(), TransferEnd::Stopped);
  const std::string b = blocksOf(content(10));
  std::string expected;
  for (int i = 0; i < 13; ++i) expected += b;
  EXPECT_EQ(sent(), expected + CAN);
  const auto& bytes = remote().sent();
  for (int i = 1; i < 13; ++i)
    EXPECT_NEAR(static_cast<double>(bytes[i * 132].time - bytes[(i - 1) * 132].time) / 1e6, 10, 1.0) << i;
  EXPECT_NEAR(static_cast<double>(bytes.back().time) / 1e6, 130, 2.0);
}

TEST_F(XmodemSend, TheSeventhNakInARowCancels) {
  startTransmission(content(10));
  answer({NAK, NAK, NAK, NAK, NAK, NAK, NAK, NAK});
  EXPECT_EQ(send(), TransferEnd::Stopped);
  const std::string b = blocksOf(content(10));
  // The first NAK starts; six more re-send; the seventh gives up.
  std::string expected;
  for (int i = 0; i < 7; ++i) expected += b;
  EXPECT_EQ(sent(), expected + CAN);
}

TEST_F(XmodemSend, CanFromTheReceiverStopsWithoutAnswer) {
  startTransmission(content(300));
  answer({NAK, ACK, CAN});
  EXPECT_EQ(send(), TransferEnd::Stopped);
  EXPECT_EQ(sent(), blocksOf(content(300)).substr(0, 264));
  EXPECT_THAT(screenText(), HasSubstr("***Cancelled by Receiver"));
}

TEST_F(XmodemSend, CanBeforeTheStartStopsToo) {
  startTransmission(content(300));
  answer({CAN});
  EXPECT_EQ(send(), TransferEnd::Stopped);
  EXPECT_EQ(sent(), "");
}

class XmodemSendCancelKey : public XmodemSend, public ::testing::WithParamInterface<std::uint8_t> {};

TEST_P(XmodemSendCancelKey, CancelsWithCanAndOtherKeysDoNothing) {
  startTransmission(content(1000));
  pressIn(millis(150), Key::byte('a'));
  pressIn(millis(150), Key::scan(scan::AltV));
  pressIn(seconds(3), Key::scan(GetParam()));
  answer({NAK, ACK, ACK});
  EXPECT_EQ(send(), TransferEnd::Stopped);
  EXPECT_EQ(sent(), blocksOf(content(1000)).substr(0, 3 * 132) + CAN);
  EXPECT_THAT(screenText(), HasSubstr("***Cancelled by Transmitter"));
}

INSTANTIATE_TEST_SUITE_P(Keys, XmodemSendCancelKey, ::testing::Values(scan::AltR, scan::AltT),
                         [](const auto& c) { return c.param == scan::AltR ? "AltR" : "AltT"; });

// Where an answer is waited for, two CANs in a row are the receiver's cancel, whatever
// else comes with them: the send stops at once, with nothing more sent.
struct ReceiverCancelCase {
  const char* name;
  std::vector<std::string> answers;  // after the start and the first block's ACK, 100 ms apart
};

const ReceiverCancelCase kReceiverCancels[] = {
    {"TwoCans", {"\x18\x18"}},
    {"Lrzszs", {std::string(10, '\x18') + std::string(10, '\b')}},
    {"AfterOtherBytes", {"C\r\x18\x18"}},
    {"SplitAcrossTwoReads", {"\r\x18", "\x18\r"}},
};

class XmodemReceiverCancel : public XmodemSend, public ::testing::WithParamInterface<ReceiverCancelCase> {};

TEST_P(XmodemReceiverCancel, StopsTheSendAtOnce) {
  startTransmission(content(1000));
  answer({NAK, ACK});
  Micros at = now() + millis(200);
  for (const std::string& a : GetParam().answers) remote().deliver(at += millis(100), a);
  EXPECT_EQ(send(), TransferEnd::Stopped);
  EXPECT_EQ(now(), at);
  EXPECT_EQ(sent(), blocksOf(content(1000)).substr(0, 2 * 132));
  EXPECT_THAT(screenText(), HasSubstr("***Cancelled by Receiver"));
  EXPECT_THAT(screenText(), ::testing::Not(HasSubstr("Re-sending")));
}

INSTANTIATE_TEST_SUITE_P(Cases, XmodemReceiverCancel, ::testing::ValuesIn(kReceiverCancels),
                         [](const auto& c) { return std::string(c.param.name); });

// A lost line ends the send where it is: the handler's message, the line lost, and no
// CAN nor cancel from the terminal loop afterwards, as nothing can reach the receiver.
struct SendLineLostCase {
  const char* name;
  std::vector<char> answers;  // 100 ms apart
  Micros lostAt;
  int blocksSent;
};

const SendLineLostCase kSendLinesLost[] = {
    {"WhileTheStartIsWaitedFor", {}, seconds(3), 0},
    {"WhileAnAnswerIsWaitedFor", {xmodem::kNak, xmodem::kAck}, seconds(1), 2},
    // The block that answers the ACK is the first thing that fails.
    {"AsTheNextBlockGoesOut", {xmodem::kNak, xmodem::kAck}, millis(200), 1},
};

class XmodemSendLineLost : public XmodemSend, public ::testing::WithParamInterface<SendLineLostCase> {};

TEST_P(XmodemSendLineLost, EndsTheSendAtOnceAndTheLineIsLost) {
  const SendLineLostCase& c = GetParam();
  startTransmission(content(1000));
  answer(c.answers);
  remote().loseLineAt(c.lostAt);
  pressIn(c.lostAt + seconds(60), Key::scan(scan::AltT));  // a send that goes on is given up
  EXPECT_EQ(send(), TransferEnd::Stopped);
  EXPECT_EQ(now(), c.lostAt);
  EXPECT_EQ(sent(), blocksOf(content(1000)).substr(0, c.blocksSent * 132));
  EXPECT_THAT(screenText(), HasSubstr("<<>>"));
  EXPECT_THAT(screenText(), ::testing::Not(HasSubstr("Cancelled")));
  EXPECT_THAT(row(25), HasSubstr(kLineLostText));
  EXPECT_TRUE(state().lineLost);
  EXPECT_FALSE(platform.line().isOpen());
}

INSTANTIATE_TEST_SUITE_P(Cases, XmodemSendLineLost, ::testing::ValuesIn(kSendLinesLost),
                         [](const auto& c) { return std::string(c.param.name); });

// The handler sends the program to the terminal loop, which then cancels the transfer.
TEST_F(XmodemSend, ALineFailureGoesToTheTerminalLoopWhichCancels) {
  startTransmission(content(300));
  answer({NAK, ACK});
  remote().failNextPending(ErrorCondition::DeviceIoError);
  try {
    sendFile(session(), kXmodem);
    FAIL() << "the failure should leave the transfer";
  } catch (const Resume& resume) {
    EXPECT_EQ(resume.point, ResumePoint::TerminalLoop);
  }
  EXPECT_THAT(screenText(), HasSubstr("<<>>"));
  remote().clearSent();
  EXPECT_EQ(cancelSend(session(), kXmodem), TransferEnd::Stopped);
  EXPECT_EQ(sent(), std::string(1, CAN));
  EXPECT_THAT(screenText(), HasSubstr("***Cancelled by Transmitter"));
}

// A CAN that cannot go out is told once; the transfer is stopped all the same.
TEST_F(XmodemSend, CancelOnALineThatCannotSendStillStops) {
  startTransmission(content(300));
  remote().failNextSend(ErrorCondition::DeviceTimeout);
  EXPECT_EQ(cancelSend(session(), kXmodem), TransferEnd::Stopped);
  EXPECT_THAT(screenText(), HasSubstr("<<TIMEOUT>>"));
}

}  // namespace
}  // namespace corvane
