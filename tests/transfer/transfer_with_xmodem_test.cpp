// The receive and transmit commands around the XMODEM receiver and sender: the capture
// start and end, and the transmission start and end, that the commands run for them.
#include "transfer_fixture.h"
#include "session/error_handler.h"

namespace corvane {
namespace {
using namespace pckeys;
class FileCommandsWithXmodem : public TransferFixture {};

// An XMODEM block of one byte repeated.
std::string block(int n, char fill) {
  std::string b;
  b += '\x01'; b += static_cast<char>(n); b += static_cast<char>(255 - n);
  b += std::string(128, fill);
  b += static_cast<char>((128 * static_cast<unsigned char>(fill)) & 0xff);
  return b;
}

TEST_F(FileCommandsWithXmodem, ReceiveStartsAndEndsTheCaptureAndSendEndsTheTransmission) {
  eightDataBits();
  // One block after the receiver's first NAK, then the end.
  deliverIn(seconds(1), block(1, 'a'));
  deliverIn(seconds(6), "\x04");
  command(alt('R'), "cap.txt=x\r");
  EXPECT_EQ(readFile("CAP.TXT"), std::string(128, 'a')) << screenDump();
  EXPECT_TRUE(screenHas("===RECEIPT OF FILE B:CAP.TXT TERMINATED===")) << screenDump();
  EXPECT_FALSE(state().captureOn);
  EXPECT_FALSE(state().protocolReceiving);

  writeFile("F.TXT", std::string(200, 'z'));
  remote().clearSent();
  // The receiver starts with NAK and acknowledges both blocks and the end marker.
  deliverIn(seconds(1), "\x15");
  deliverIn(seconds(2), "\x06");
  deliverIn(seconds(3), "\x06");
  deliverIn(seconds(4), "\x06");
  command(alt('T'), "f.txt=x\r");
  EXPECT_TRUE(screenHas("===END OF FILE B:F.TXT===")) << screenDump();
  EXPECT_FALSE(state().transmitting);
  EXPECT_EQ(remote().sentText().size(), 132u * 2 + 1) << screenDump();
}

// A fault on the line breaks the send off and the program goes back to the terminal,
// whose next pass gives the transfer up: the receiver is told with CAN, and the
// transmission stops.
TEST_F(FileCommandsWithXmodem, ASendAFaultBrokeOffIsCancelledByTheTerminalLoop) {
  eightDataBits();
  writeFile("F.TXT", std::string(200, 'z'));
  remote().clearSent();
  deliverIn(seconds(1), "\x15");
  remote().failNextSend(ErrorCondition::DeviceIoError);  // the first block
  command(alt('T'), "f.txt=x\r");
  const int fault = rowWith("<<>>"), cancelled = rowWith("***Cancelled by Transmitter"),
            stopped = rowWith("===TRANSMISSION OF FILE B:F.TXT TERMINATED===");
  ASSERT_GT(fault, 0) << screenDump();
  EXPECT_GT(cancelled, fault) << screenDump();
  EXPECT_GT(stopped, cancelled) << screenDump();
  EXPECT_EQ(remote().sentText(), "\x18");
  EXPECT_FALSE(state().transmitting);
  EXPECT_FALSE(state().transmission);
}
// A line lost in the middle of either transfer: the handler's message, the transfer's
// end, and then the line is lost as it is outside a transfer, the messages' notice
// included (it cannot go out): waited for while its device is away, and opened again by
// Alt-H once it is back.
struct LostDuringCommandCase {
  const char* name;
  char command;
  const char* spec;
  const char* remoteSends;  // a second after the command
  const char* ended;
};

const LostDuringCommandCase kLostDuringCommands[] = {
    {"Receiving", 'R', "cap.bin=x\r", "", "===RECEIPT OF FILE B:CAP.BIN TERMINATED==="},
    {"Sending", 'T', "f.txt=x\r", "\x15", "===TRANSMISSION OF FILE B:F.TXT TERMINATED==="},
};

class LineLostDuringACommand : public FileCommandsWithXmodem,
                               public ::testing::WithParamInterface<LostDuringCommandCase> {};

TEST_P(LineLostDuringACommand, EndsItAndTheLineStaysLostUntilAltH) {
  const LostDuringCommandCase& c = GetParam();
  eightDataBits();
  state().messagesOn = true;
  writeFile("F.TXT", std::string(300, 'z'));
  remote().clearSent();
  const std::string firstBlock = c.command == 'R' ? block(1, 'a') : std::string(c.remoteSends);
  deliverIn(seconds(1), firstBlock);
  const Micros lost = now() + seconds(2);
  remote().loseLineAt(lost);
  remote().failDevice("/dev/ttyS0", ErrorCondition::DeviceUnavailable, ENOENT);  // unplugged
  command(alt(c.command), c.spec);
  const int fault = rowWith("<<>>"), ended = rowWith(c.ended);
  ASSERT_GT(fault, 0) << screenDump();
  EXPECT_GT(ended, fault) << screenDump();
  EXPECT_FALSE(screenHas("Cancelled")) << screenDump();
  EXPECT_THAT(row(25), ::testing::HasSubstr(kLineLostText));
  EXPECT_EQ(sentBetween(lost, now() + 1), "") << "nothing after the loss, no notice either";
  EXPECT_TRUE(state().lineLost);
  EXPECT_FALSE(state().captureOn);
  EXPECT_FALSE(state().transmitting);

  remote().clearDeviceFaults();
  command(alt('H'));
  EXPECT_TRUE(platform.line().isOpen());
  EXPECT_FALSE(state().lineLost);
  EXPECT_THAT(row(25), ::testing::Not(::testing::HasSubstr("Line lost")));
}

INSTANTIATE_TEST_SUITE_P(Cases, LineLostDuringACommand, ::testing::ValuesIn(kLostDuringCommands),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace corvane
