// The receive and transmit commands around the XMODEM receiver and sender: the capture
// start and end, and the transmission start and end, that the commands run for them.
#include "transfer_fixture.h"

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
  EXPECT_EQ(state().receiveMode, TransferMode::Text);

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
}  // namespace
}  // namespace corvane
