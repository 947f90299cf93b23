// The XMODEM receiver on the headless platform: blocks judged, answered and written,
// its waits in virtual time, cancels both ways, failures of the line and the disk.
#include "transfer/transfer_driver.h"
#include "transfer/xmodem.h"

#include <gmock/gmock.h>

#include <optional>

#include "platform/fault_file_system.h"
#include "platform/scan_codes.h"
#include "xmodem_fixture.h"
#include "session/error_handler.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class XmodemReceive : public XmodemFixture {
 protected:
  void SetUp() override {
    XmodemFixture::SetUp();
    startReception();
  }
  // Scripts the chunks one after another, `gap` apart, the first `gap` from now.
  void deliverEach(const std::vector<std::string>& chunks, Micros gap = millis(100)) {
    Micros at = now();
    for (const auto& chunk : chunks) remote().deliver(at += gap, chunk);
  }
  void receive() {
    ASSERT_FALSE(runUntilScriptEnds([&] { receiveFile(session(), kXmodem); })) << screenText();
  }
  std::string received() {
    session().captureSlot->close();
    session().captureSlot.reset();
    return readFile("RECV.BIN");
  }
};

TEST_F(XmodemReceive, ThreeGoodBlocksAreWrittenAndAcknowledged) {
  deliverEach({block(1), block(2), block(3), std::string(1, EOT)});
  receive();
  EXPECT_EQ(sent(), seq({NAK, ACK, ACK, ACK, ACK}));
  EXPECT_EQ(received(), blocks(3));
  EXPECT_THAT(screenRows(), ::testing::IsSupersetOf({"===RECEIVE FILE WITH XMODEM===", "***Holding for Start...",
                                                     "Received Block # 1 - verified", "Received Block # 2 - verified",
                                                     "Received Block # 3 - verified", "***End of File - verified"}));
}

// Only while the reception runs does the line count the loss of its connection as the
// line lost (the built-in modem's carrier).
TEST_F(XmodemReceive, TheCarrierIsWatchedWhileTheReceptionRuns) {
  std::vector<bool> watchedAtEachAnswer;
  remote().setResponder([&](ByteView, Micros) { watchedAtEachAnswer.push_back(remote().carrierWatched()); });
  deliverEach({block(1), std::string(1, EOT)});
  receive();
  EXPECT_EQ(watchedAtEachAnswer, std::vector<bool>(3, true));
  EXPECT_FALSE(remote().carrierWatched());
}

TEST_F(XmodemReceive, BlocksArrivingInPiecesAreJoined) {
  const std::string b1 = block(1), b2 = block(2);
  deliverEach({b1.substr(0, 1), b1.substr(1, 60), b1.substr(61), b2.substr(0, 131), b2.substr(131), std::string(1, EOT)});
  receive();
  EXPECT_EQ(sent(), seq({NAK, ACK, ACK, ACK}));
  EXPECT_EQ(received(), blocks(2));
}

struct BadBlockCase {
  const char* name;
  std::string (*spoil)(std::string);
  const char* message;
  bool incomplete;  // 131 bytes or fewer: judged once the line has been quiet for 4 seconds
};

const BadBlockCase kBadBlocks[] = {
    {"Checksum", [](std::string b) { b[50] ^= 0x40; return b; }, "**Checksum Error in # 2", false},
    {"BlockNumber", [](std::string b) { b[1] = 7; b[2] = static_cast<char>(255 - 7); return b; }, "**Block # Error in # 2", false},
    {"Complement", [](std::string b) { b[2] = 0; return b; }, "**Complement Error in # 2", false},
    {"Short", [](std::string b) { return b.substr(0, 60); }, "**Short Block in # 2", true},
    {"Long", [](std::string b) { return b + "x"; }, "**Long  Block in # 2", false},
    // 131 bytes that lost a data byte, not the SOH: the number is read where it is not.
    {"LostDataByte", [](std::string b) { return b.erase(40, 1); }, "**Block # Error in # 2", true},
    // A spoilt header that names the last block is no repeat: its complement does not fit.
    {"NumberLikeLastBlock", [](std::string b) { b[1] = 1; b[2] = static_cast<char>(252); return b; }, "**Block # Error in # 2", false},
};

class XmodemBadBlock : public XmodemReceive, public ::testing::WithParamInterface<BadBlockCase> {};

TEST_P(XmodemBadBlock, IsRefusedWithNakAndTheResentBlockTaken) {
  remote().deliver(millis(100), block(1));
  remote().deliver(millis(200), GetParam().spoil(block(2)));
  // The NAK goes once the line has been quiet for 100 ms after the bad block.
  const Micros resent = GetParam().incomplete ? seconds(4.5) : millis(400);
  remote().deliver(resent, block(2));
  remote().deliver(resent + millis(100), block(3));
  remote().deliver(resent + millis(200), std::string(1, EOT));
  receive();
  EXPECT_EQ(sent(), seq({NAK, ACK, NAK, ACK, ACK, ACK}));
  EXPECT_EQ(received(), blocks(3));
  EXPECT_THAT(screenText(), HasSubstr(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(Cases, XmodemBadBlock, ::testing::ValuesIn(kBadBlocks),
                         [](const auto& c) { return std::string(c.param.name); });

// A block judged bad while the rest of it is still arriving (a byte too many, noise at
// the line's speed): the rest is read away before the NAK, so the resent block is taken
// whole instead of every later one being judged a byte off.
TEST_F(XmodemReceive, TheRestOfABadBlockIsReadAwayBeforeItsNak) {
  remote().deliver(millis(100), block(1));
  std::string spoilt = block(2);
  spoilt[60] ^= 0x10;
  remote().deliverPaced(millis(200), spoilt + std::string(20, 'x'));
  bool resent = false;  // the sender resends once it has the NAK
  remote().setResponder([&](ByteView bytes, Micros arrived) {
    if (resent || arrived < millis(200) || bytes.find(NAK) == ByteView::npos) return;
    resent = true;
    remote().deliverPaced(arrived + millis(50), block(2) + std::string(1, EOT));
  });
  receive();
  EXPECT_EQ(sent(), seq({NAK, ACK, NAK, ACK, ACK}));
  EXPECT_EQ(received(), blocks(2));
  EXPECT_THAT(screenText(), HasSubstr("**Checksum Error in # 2"));
  EXPECT_THAT(screenText(), Not(HasSubstr("Block # Error")));
}

// A line that never falls quiet after a bad block: the purge gives up 3 seconds after
// the block was judged, and the NAK goes out all the same.
TEST_F(XmodemReceive, APurgeOfALineThatNeverFallsQuietEndsAfterThreeSeconds) {
  remote().deliver(millis(100), block(1));
  std::string spoilt = block(2);
  spoilt[60] ^= 0x10;
  remote().deliver(millis(200), spoilt);  // whole: judged as it arrives
  for (Micros at = millis(250); at <= millis(3200); at += millis(50)) remote().deliver(at, "x");
  bool resent = false;
  remote().setResponder([&](ByteView bytes, Micros arrived) {
    if (resent || arrived < millis(200) || bytes != std::string(1, NAK)) return;
    resent = true;
    remote().deliver(arrived + millis(50), block(2));
    remote().deliver(arrived + millis(100), std::string(1, EOT));
  });
  receive();
  EXPECT_EQ(sent(), seq({NAK, ACK, NAK, ACK, ACK}));
  const std::vector<double> naks = sendTimes(NAK);
  ASSERT_EQ(naks.size(), 2u);
  EXPECT_DOUBLE_EQ(naks[1], 3.2);
  EXPECT_EQ(received(), blocks(2));
}

// A block whose first byte is no SOH and whose header bytes share a bit: the header is
// refused without a number, answered by NAK as a line, and not counted among the bad
// blocks: eleven more bad ones do not cancel.
TEST_F(XmodemReceive, AHeaderWithoutItsSohIsRefusedAsALineAndNotCounted) {
  std::string header = block(2);
  header[0] = 0x02;
  header[2] = 0x02;  // 2 AND 2 AND 2 is not 0
  std::string bad = block(2);
  bad[9] ^= 1;
  std::vector<std::string> chunks{block(1), header};
  for (int i = 0; i < 11; ++i) chunks.push_back(bad);
  chunks.push_back(block(2));
  chunks.push_back(std::string(1, EOT));
  deliverEach(chunks, millis(200));
  receive();
  EXPECT_EQ(sent(), seq({NAK, ACK, NAK, '\r'}) + std::string(11, NAK) + ACK + ACK);
  EXPECT_THAT(screenRows(), ::testing::Contains("**Error in SOH"));
  EXPECT_THAT(screenText(), Not(HasSubstr("Cancelled")));
  EXPECT_EQ(received(), blocks(2));
}

TEST_F(XmodemReceive, TwelveBadBlocksInARowCancelButAGoodOneStartsTheCountAgain) {
  std::vector<std::string> chunks{block(1)};
  std::string bad = block(2);
  bad[9] ^= 1;
  for (int i = 0; i < 11; ++i) chunks.push_back(bad);
  chunks.push_back(block(2));
  for (int i = 0; i < 12; ++i) chunks.push_back(bad.replace(1, 2, {3, static_cast<char>(252)}));
  chunks.push_back(block(4));  // never asked for
  deliverEach(chunks, millis(200));  // each after the NAK of the one before
  EXPECT_TRUE(runUntilScriptEnds([&] { receiveFile(session(), kXmodem); }) == false);
  EXPECT_EQ(sent(), seq({NAK, ACK}) + std::string(11, NAK) + ACK + std::string(12, NAK) + CAN);
  EXPECT_THAT(screenText(), HasSubstr("***Cancelled by Receiver"));
  EXPECT_EQ(received(), blocks(2));
}

TEST_F(XmodemReceive, ARepeatedBlockIsAcknowledgedAgainAndWrittenOnce) {
  deliverEach({block(1), block(1), block(2), std::string(1, EOT)});
  receive();
  // The repeat is answered as a line, then the start is held for again.
  EXPECT_EQ(sent(), seq({NAK, ACK, ACK, '\r', NAK, ACK, ACK}));
  EXPECT_THAT(screenText(), HasSubstr("**Requesting Next Block"));
  EXPECT_EQ(received(), blocks(2));
}

TEST_F(XmodemReceive, Block255AgainWhileBlock0IsExpectedIsARepeat) {
  std::vector<std::string> chunks;
  for (long n = 1; n <= 255; ++n) chunks.push_back(block(n));
  chunks.push_back(block(255));
  chunks.push_back(block(256));
  chunks.push_back(std::string(1, EOT));
  deliverEach(chunks, millis(10));
  receive();
  EXPECT_EQ(received(), blocks(256));
  EXPECT_THAT(screenText(), HasSubstr("**Requesting Next Block"));
}

// Block 128 carries the number 128 and the complement 127, the expected number less one.
TEST_F(XmodemReceive, Block128WithoutItsSohIsTakenByItsNumber) {
  std::vector<std::string> chunks;
  for (long n = 1; n <= 127; ++n) chunks.push_back(block(n));
  chunks.push_back(block(128).substr(1));
  deliverEach(chunks);
  deliverIn(seconds(20), std::string(1, EOT));
  receive();
  EXPECT_EQ(received(), blocks(128));
  EXPECT_THAT(screenText(), HasSubstr("Received Block # 128 - verified"));
  EXPECT_EQ(sent().back(), ACK);
  EXPECT_EQ(sent().find(NAK, 1), std::string::npos);
}

TEST_F(XmodemReceive, WithoutASenderElevenNaksThenCancel) {
  EXPECT_FALSE(runUntilScriptEnds([&] { receiveFile(session(), kXmodem); }));
  const std::vector<double> naks = sendTimes(NAK);
  ASSERT_EQ(naks.size(), 11u);
  EXPECT_DOUBLE_EQ(naks[0], 0);
  EXPECT_NEAR(naks[1], 72 / 18.2, 0.01);
  for (std::size_t i = 2; i < naks.size(); ++i) EXPECT_NEAR(naks[i] - naks[i - 1], 10, 0.06) << i;
  ASSERT_EQ(sendTimes(CAN).size(), 1u);
  EXPECT_NEAR(sendTimes(CAN)[0], naks.back() + 10, 0.06);
  EXPECT_THAT(screenText(), HasSubstr("***Cancelled by Receiver"));
}

TEST_F(XmodemReceive, ASenderLateByAMinuteIsStillWaitedFor) {
  remote().deliver(seconds(61), block(1));
  remote().deliver(seconds(61.1), std::string(1, EOT));
  receive();
  EXPECT_EQ(received(), blocks(1));
  EXPECT_EQ(sendTimes(NAK).size(), 7u);
}

TEST_F(XmodemReceive, SilenceAfterABlockIsATimeoutAnsweredByNakAsALine) {
  remote().deliver(millis(100), block(1));
  remote().deliver(seconds(8), block(2));
  remote().deliver(seconds(8.1), std::string(1, EOT));
  receive();
  EXPECT_THAT(screenText(), HasSubstr("***Timeout"));
  EXPECT_EQ(sent(), seq({NAK, ACK, NAK, '\r', ACK, ACK}));
  EXPECT_EQ(received(), blocks(2));
}

TEST_F(XmodemReceive, GarbageBeforeTheStartIsPurgedAndNaked) {
  remote().deliver(millis(100), "+++ATZ\r");
  remote().deliver(seconds(11), block(1));
  remote().deliver(seconds(11.1), std::string(1, EOT));
  receive();
  EXPECT_EQ(sent(), seq({NAK, NAK, ACK, ACK}));
  EXPECT_EQ(received(), blocks(1));
}

// After the NAK for what was no block nothing is read until the period is over: a block
// arriving meanwhile waits on the line and is taken whole at the period's end.
TEST_F(XmodemReceive, ABlockArrivingWhileThePeriodRunsIsTakenAtItsEnd) {
  remote().deliver(millis(100), "+++");
  remote().deliver(seconds(5), block(1));
  remote().deliver(seconds(10.5), std::string(1, EOT));
  receive();
  EXPECT_EQ(sent(), seq({NAK, NAK, ACK, ACK}));
  EXPECT_DOUBLE_EQ(sendTimes(ACK)[0], 10);
  EXPECT_EQ(received(), blocks(1));
}

TEST_F(XmodemReceive, CanFromTheSenderEndsWithoutAnswer) {
  deliverEach({block(1), std::string(1, CAN)});
  receive();
  EXPECT_EQ(sent(), seq({NAK, ACK}));
  EXPECT_THAT(screenText(), HasSubstr("***Cancelled by Transmitter"));
  EXPECT_EQ(received(), blocks(1));
}

// A lone CAN acts once the line has stayed quiet for 30 character times, at least
// 100 ms: a byte arriving by then joins it into a short block instead.
struct SettleCase {
  const char* name;
  const char* speed;
  std::optional<Micros> byteAfterCan;  // a second byte, the CAN coming at 200 ms
  std::optional<Micros> cancelledAt;   // none: the CAN and the byte are a short block
};

const SettleCase kSettles[] = {
    // 30 characters at 9600 bit/s take 31.25 ms: the 100 ms hold.
    {"AloneAt9600", "9600", {}, millis(300)},
    {"JoinedAt9600", "9600", millis(299), {}},
    {"TooLateAt9600", "9600", millis(301), millis(300)},
    // At 2400 bit/s the 30 characters take 125 ms, more than the 100.
    {"AloneAt2400", "2400", {}, millis(325)},
    {"JoinedAt2400", "2400", millis(324), {}},
    {"TooLateAt2400", "2400", millis(326), millis(325)},
    // 30 characters of 10 bits at 300 bit/s: one second.
    {"AloneAt300", "300", {}, seconds(1.2)},
    {"JoinedAt300", "300", seconds(1.19), {}},
    {"TooLateAt300", "300", seconds(1.21), seconds(1.2)},
};

class XmodemSettle : public XmodemReceive, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(XmodemSettle, ALoneCanActsOnceTheLineHasStayedQuiet) {
  const SettleCase& c = GetParam();
  state().commParams = {c.speed, "N", "8", "1"};
  remote().deliver(millis(100), block(1));
  remote().deliver(millis(200), std::string(1, CAN));
  if (c.byteAfterCan) remote().deliver(*c.byteAfterCan, "x");
  bool resent = false;  // after the NAK of the short block
  remote().setResponder([&](ByteView bytes, Micros arrived) {
    if (resent || arrived < millis(200) || bytes != std::string(1, NAK)) return;
    resent = true;
    remote().deliver(arrived + millis(50), block(2));
    remote().deliver(arrived + millis(100), std::string(1, EOT));
  });
  receive();
  if (c.cancelledAt) {
    EXPECT_EQ(now(), *c.cancelledAt);
    EXPECT_EQ(sent(), seq({NAK, ACK}));
    EXPECT_THAT(screenText(), HasSubstr("***Cancelled by Transmitter"));
    EXPECT_EQ(received(), blocks(1));
  } else {
    EXPECT_EQ(sent(), seq({NAK, ACK, NAK, ACK, ACK}));
    EXPECT_THAT(screenText(), HasSubstr("**Short Block in # 2"));
    EXPECT_THAT(screenText(), Not(HasSubstr("Cancelled")));
    EXPECT_EQ(received(), blocks(2));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, XmodemSettle, ::testing::ValuesIn(kSettles),
                         [](const auto& c) { return std::string(c.param.name); });

class XmodemReceiveCancelKey : public XmodemReceive, public ::testing::WithParamInterface<std::uint8_t> {};

TEST_P(XmodemReceiveCancelKey, CancelsFromThisSideAndOtherKeysDoNothing) {
  // One key is looked at after each block.
  pressIn(millis(50), Key::scan(scan::AltX));
  pressIn(millis(120), Key::byte('q'));
  pressIn(millis(220), Key::scan(GetParam()));
  deliverEach({block(1), block(2), block(3), block(4)});
  receive();
  EXPECT_EQ(sent(), seq({NAK, ACK, ACK, ACK, CAN}));
  EXPECT_THAT(screenText(), HasSubstr("***Cancelled by Receiver"));
  EXPECT_EQ(received(), blocks(3));
}

INSTANTIATE_TEST_SUITE_P(Keys, XmodemReceiveCancelKey, ::testing::Values(scan::AltR, scan::AltT),
                         [](const auto& c) { return c.param == scan::AltR ? "AltR" : "AltT"; });

// The fault comes at the first look at the line, before the first NAK went out: the
// reception goes on waiting for the start, and the sender's block is taken.
TEST_F(XmodemReceive, ALineFaultShowsEmptyBracketsAndTheReceptionGoesOn) {
  remote().failNextPending(ErrorCondition::DeviceIoError);
  deliverEach({block(1), block(2), std::string(1, EOT)});
  receive();
  EXPECT_THAT(screenText(), HasSubstr("<<>>"));
  EXPECT_EQ(sent(), seq({ACK, ACK, ACK}));
  EXPECT_EQ(received(), blocks(2));
}

// The handler sends the program back to the terminal: the reception is over, and
// returns so that the capture is ended rather than left open on a record file.
TEST_F(XmodemReceive, AnAnswerThatCannotGoOutEndsTheReception) {
  remote().failNextSend(ErrorCondition::DeviceTimeout);
  deliverEach({block(1), block(2)});
  receive();
  EXPECT_THAT(screenText(), HasSubstr("<<TIMEOUT>><<CHECK MODEM>>"));
  EXPECT_EQ(received(), "");
}

TEST_F(XmodemReceive, AFullDiskCancelsFromThisSideAndKeepsWhatWasWritten) {
  FaultFileSystem faults(realFiles);
  useFileSystem(faults);
  session().captureSlot = platform.files().open("RECV.BIN", OpenMode::Records);
  faults.setDiskFull(2 * 128);
  deliverEach({block(1), block(2), block(3), block(4)});
  receive();
  EXPECT_EQ(sent(), seq({NAK, ACK, ACK, CAN}));
  const std::string screen = screenText();
  EXPECT_THAT(screen, HasSubstr("*** DISK IS FULL"));
  EXPECT_THAT(screen, HasSubstr("***Cancelled by Receiver"));
  EXPECT_THAT(screen, Not(HasSubstr("Transmitter")));
  faults.clearFaults();
  EXPECT_EQ(received(), blocks(2));
}

// --- the sender's cancel

// lrzsz's cancel: ten CANs, then ten backspaces that rub them out on a terminal.
const std::string kLrzszCancel = std::string(10, '\x18') + std::string(10, '\b');

std::string spoiltBlock(long n) {
  std::string b = XmodemFixture::block(n);
  b[60] ^= 0x10;
  return b;
}

// What the sender sends, at times counted from the start of the reception.
struct Delivery {
  Micros at;
  std::string bytes;
};

struct SenderCancelCase {
  const char* name;
  std::vector<Delivery> deliveries;
  std::string answers;       // all the receiver sent
  long blocksWritten;
  const char* alsoShown;     // a message shown before the cancel, if any
  Micros takenAfter = millis(100);  // the last delivery to the end
};

// Two CANs in a row, wherever they come, are the sender's cancel, without an answer, and
// never judged a short or long block: taken once the line has stayed quiet after the
// last of them for the settle time (100 ms at 9600 bit/s); with other bytes after them,
// as what was to be a block is judged.
const SenderCancelCase kSenderCancels[] = {
    {"LrzszsBetweenBlocks", {{millis(100), XmodemFixture::block(1)}, {millis(200), XmodemFixture::block(2)},
                             {millis(300), kLrzszCancel}}, "\x15\x06\x06", 2, nullptr},
    {"TwoCansBetweenBlocks", {{millis(100), XmodemFixture::block(1)}, {millis(200), "\x18\x18"}}, "\x15\x06", 1, nullptr},
    {"BeforeTheFirstBlock", {{millis(100), "\x18\x18\x18"}}, "\x15", 0, nullptr},
    {"InTheMiddleOfABlock", {{millis(100), XmodemFixture::block(1)}, {millis(200), XmodemFixture::block(2).substr(0, 60)},
                             {millis(250), kLrzszCancel}}, "\x15\x06", 1, nullptr},
    // Where the partial block and the cancel add up to a block's length or more.
    {"AfterMostOfABlock", {{millis(100), XmodemFixture::block(1)},
                           {millis(200), XmodemFixture::block(2).substr(0, 125) + kLrzszCancel}}, "\x15\x06", 1, nullptr},
    {"AsABurstLongerThanABlock", {{millis(100), XmodemFixture::block(1)}, {millis(200), std::string(300, '\x18')}},
     "\x15\x06", 1, nullptr},
    // The first read ends in one CAN, the second begins with the other.
    {"SplitAcrossTwoReads", {{millis(100), XmodemFixture::block(1)}, {millis(200), XmodemFixture::block(2).substr(0, 50) + "\x18"},
                             {millis(250), "\x18\b\b"}}, "\x15\x06", 1, nullptr},
    // Nothing is answered during the period after a NAK, but the cancel is taken at once.
    {"WhileThePeriodAfterANakRuns", {{millis(100), "+++"}, {seconds(3), kLrzszCancel}}, "\x15\x15", 0, nullptr},
    // The rest of a bad block, read away before its NAK, turns out to be the cancel.
    {"WhileABadBlockIsReadAway", {{millis(100), XmodemFixture::block(1)}, {millis(200), spoiltBlock(2)},
                                  {millis(250), kLrzszCancel}}, "\x15\x06", 1, "**Checksum Error in # 2"},
    // lrzsz interrupted while writing a block: the rest of the block follows its cancel.
    {"WithTheRestOfTheBlockAfterIt", {{millis(100), XmodemFixture::block(1)},
                                      {millis(200), XmodemFixture::block(2).substr(0, 60) + kLrzszCancel},
                                      {millis(210), XmodemFixture::block(2).substr(60)}}, "\x15\x06", 1, nullptr, 0},
    // A few bytes after it: judged once the line has been quiet for the 4 seconds of a read.
    {"WithAFewBytesAfterIt", {{millis(100), XmodemFixture::block(1)}, {millis(200), "\x18\x18xy"}}, "\x15\x06", 1,
     nullptr, ticksToMicros(72)},
};

class XmodemSenderCancel : public XmodemReceive, public ::testing::WithParamInterface<SenderCancelCase> {};

TEST_P(XmodemSenderCancel, EndsTheReceptionOnceTheLineIsQuiet) {
  const SenderCancelCase& c = GetParam();
  for (const Delivery& d : c.deliveries) remote().deliver(d.at, d.bytes);
  receive();
  EXPECT_EQ(now(), c.deliveries.back().at + c.takenAfter);
  EXPECT_EQ(sent(), c.answers);
  const std::string screen = screenText();
  EXPECT_THAT(screen, HasSubstr("***Cancelled by Transmitter"));
  EXPECT_THAT(screen, Not(HasSubstr("Short Block")));
  EXPECT_THAT(screen, Not(HasSubstr("Long  Block")));
  EXPECT_THAT(screen, Not(HasSubstr("Timeout")));
  if (c.alsoShown) {
    EXPECT_THAT(screen, HasSubstr(c.alsoShown));
  }
  EXPECT_EQ(received(), blocks(c.blocksWritten));
}

INSTANTIATE_TEST_SUITE_P(Cases, XmodemSenderCancel, ::testing::ValuesIn(kSenderCancels),
                         [](const auto& c) { return std::string(c.param.name); });

// In a block's data two CANs are data: a block that carries them is a block, also one
// whose last bytes look just like a cancel.
struct CansAsDataCase {
  const char* name;
  std::string data;
};

std::string dataWithCans(std::size_t at) {
  std::string data = XmodemFixture::blockData(2);
  data.replace(at, 2, "\x18\x18");
  return data;
}

// Data ending in CAN CAN whose checksum is a CAN as well.
std::string dataEndingLikeACancel() {
  std::string data = XmodemFixture::blockData(2);
  data.replace(126, 2, "\x18\x18");
  data[0] = 0;
  data[0] = static_cast<char>(0x18 - xmodem::checksum(data));
  return data;
}

const CansAsDataCase kCansAsData[] = {
    {"InTheMiddle", dataWithCans(40)},
    {"AtTheStart", dataWithCans(0)},
    {"AtTheEndWithACanForChecksum", dataEndingLikeACancel()},
};

class XmodemCansAsData : public XmodemReceive, public ::testing::WithParamInterface<CansAsDataCase> {};

TEST_P(XmodemCansAsData, AreWrittenWithTheirBlock) {
  const std::string block2 = xmodem::makeBlock(2, GetParam().data);
  if (std::string(GetParam().name) == "AtTheEndWithACanForChecksum") {
    ASSERT_EQ(block2.back(), CAN);
  }
  deliverEach({block(1), block2, std::string(1, EOT)}, millis(300));
  receive();
  EXPECT_EQ(sent(), seq({NAK, ACK, ACK, ACK}));
  EXPECT_THAT(screenText(), Not(HasSubstr("Cancelled")));
  EXPECT_EQ(received(), blockData(1) + GetParam().data);
}

INSTANTIATE_TEST_SUITE_P(Cases, XmodemCansAsData, ::testing::ValuesIn(kCansAsData),
                         [](const auto& c) { return std::string(c.param.name); });

// Nor are they a cancel in a whole block refused for its number: it is asked for again.
TEST_F(XmodemReceive, CansInTheDataOfAWronglyNumberedBlockAreNoCancel) {
  remote().deliver(millis(100), block(1));
  remote().deliver(millis(200), xmodem::makeBlock(3, dataWithCans(40)));
  remote().deliver(millis(400), block(2));
  remote().deliver(millis(500), std::string(1, EOT));
  receive();
  EXPECT_EQ(sent(), seq({NAK, ACK, NAK, ACK, ACK}));
  EXPECT_THAT(screenText(), HasSubstr("**Block # Error in # 2"));
  EXPECT_THAT(screenText(), Not(HasSubstr("Cancelled")));
  EXPECT_EQ(received(), blocks(2));
}

// --- the line lost

struct LostLineCase {
  const char* name;
  std::vector<Delivery> deliveries;
  Micros lostAt;
  std::string answers;  // all the receiver sent: nothing after the loss
  long blocksWritten;
};

const LostLineCase kLostLines[] = {
    // Found at the look at the line that wakes for it.
    {"WhileABlockIsWaitedFor", {{millis(100), XmodemFixture::block(1)}, {millis(200), XmodemFixture::block(2)}},
     seconds(1), "\x15\x06\x06", 2},
    {"InTheMiddleOfABlock", {{millis(100), XmodemFixture::block(1)}, {millis(200), XmodemFixture::block(2).substr(0, 60)}},
     millis(300), "\x15\x06", 1},
    // The answer to the block that came last is the first thing that fails.
    {"AsTheAnswerGoesOut", {{millis(100), XmodemFixture::block(1)}, {millis(200), XmodemFixture::block(2)}},
     millis(200), "\x15\x06", 2},
    {"WhileTheStartIsHeldFor", {}, seconds(2), "\x15", 0},
    {"WhileThePeriodAfterANakRuns", {{millis(100), "+++"}}, seconds(5), "\x15\x15", 0},
};

class XmodemLineLost : public XmodemReceive, public ::testing::WithParamInterface<LostLineCase> {};

TEST_P(XmodemLineLost, EndsTheReceptionAtOnceAndTheLineIsLost) {
  const LostLineCase& c = GetParam();
  for (const Delivery& d : c.deliveries) remote().deliver(d.at, d.bytes);
  remote().deliver(c.lostAt + seconds(1), block(c.blocksWritten + 1));  // never comes
  remote().loseLineAt(c.lostAt);
  pressIn(c.lostAt + seconds(60), Key::scan(scan::AltR));  // a reception that goes on is given up
  receive();
  EXPECT_EQ(now(), c.lostAt);
  EXPECT_EQ(sent(), c.answers);
  const std::string screen = screenText();
  EXPECT_THAT(screen, HasSubstr("<<>>"));
  EXPECT_THAT(screen, Not(HasSubstr("Cancelled")));
  EXPECT_THAT(screen, Not(HasSubstr("Timeout")));
  EXPECT_THAT(row(25), HasSubstr(kLineLostText));
  EXPECT_TRUE(state().lineLost);
  EXPECT_FALSE(platform.line().isOpen());
  EXPECT_EQ(received(), blocks(c.blocksWritten));
}

INSTANTIATE_TEST_SUITE_P(Cases, XmodemLineLost, ::testing::ValuesIn(kLostLines),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace corvane
