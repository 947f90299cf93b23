// Capturing received text and sending a file, with the whole program in a real
// terminal and its line on a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "e2e/program_harness.h"

namespace corvane::e2e {
namespace {


using TransferOnLine = ReadyOnLine;

// The capture is told apart from plain display by file content alone: text sent before it ends
// must be in CAP.TXT, and text sent after must not.
TEST_F(TransferOnLine, CaptureWritesEveryShownChunkAtOnceAndEndsOnAltR) {
  // With text already in the file, the expected contents below hold only if the capture appends
  // instead of truncating.
  writeFile(run.dir / "CAP.TXT", "kept\r\n");
  pane().keys({"M-r"});
  ASSERT_TRUE(pane().waitForText("   specification:")) << pane().lastDump();
  pane().type("cap.txt");
  pane().keys({"Enter"});
  ASSERT_TRUE(pane().waitForText(" Receiving B:CAP.TXT  (ALT-R to Terminate)")) << pane().lastDump();

  run.line.send("first line\r\n");
  ASSERT_TRUE(pane().waitForText("first line")) << pane().lastDump();
  // Shown means written: the file holds it while the capture goes on.
  EXPECT_EQ(readFile(run.dir / "CAP.TXT"), "kept\r\nfirst line\r\n");

  // The wait names only the part before the 0x01 byte, so nothing depends on how the screen shows
  // that byte; the file must hold it unchanged.
  run.line.send("second\x01line\r\n");
  ASSERT_TRUE(pane().waitForText("second")) << pane().lastDump();
  pane().keys({"M-r"});
  ASSERT_TRUE(pane().waitForText("===RECEIPT OF FILE B:CAP.TXT TERMINATED===")) << pane().lastDump();
  // Once this text shows, the program has handled it, so its absence from the file means
  // something.
  run.line.send("not captured\r\n");
  ASSERT_TRUE(pane().waitForText("not captured")) << pane().lastDump();
  EXPECT_EQ(readFile(run.dir / "CAP.TXT"), "kept\r\nfirst line\r\nsecond\x01line\r\n");
}

TEST_F(TransferOnLine, AProgramKilledDuringACaptureHasLostNothingItShowed) {
  pane().keys({"M-r"});
  ASSERT_TRUE(pane().waitForText("   specification:")) << pane().lastDump();
  pane().type("cap.txt");
  pane().keys({"Enter"});
  ASSERT_TRUE(pane().waitForText(" Receiving B:CAP.TXT")) << pane().lastDump();
  std::string sent;
  for (int i = 1; i <= 200; ++i) sent += "captured line " + std::to_string(i) + "\r\n";
  run.line.send(sent);
  ASSERT_TRUE(pane().waitForText("captured line 200")) << pane().lastDump();
  // SIGKILL cannot be caught, so no handler or exit code gets to flush buffers: all 200 lines must
  // have left the process already.
  ASSERT_EQ(::kill(pane().panePid(), SIGKILL), 0);
  ASSERT_TRUE(waitFor([&] { return pane().paneDead(); }));
  EXPECT_EQ(readFile(run.dir / "CAP.TXT"), sent);
}

TEST_F(TransferOnLine, ATextFileGoesOutWhileReceivedTextShows) {
  std::string file;
  for (int i = 1; i <= 40; ++i) file += "text line " + std::to_string(i) + "\r\n";
  file += "\x1a";
  writeFile(run.dir / "SEND.TXT", file);
  pane().keys({"M-t"});
  ASSERT_TRUE(pane().waitForText("   specification:")) << pane().lastDump();
  pane().type("send.txt");
  pane().keys({"Enter"});
  const std::string body = file.substr(0, file.size() - 1);  // Ctrl-Z ends the text
  EXPECT_EQ(run.line.receiveUntil("text line 40\r\n"), body);
  run.line.send("remote answer\r\n");
  ASSERT_TRUE(pane().waitForText("===END OF FILE B:SEND.TXT===")) << pane().lastDump();
  ASSERT_TRUE(pane().waitForText("remote answer")) << pane().lastDump();
  pane().type("after");
  // The typed word must arrive with nothing in front of it, neither the file's 0x1a byte nor the
  // remote answer echoed back.
  EXPECT_EQ(run.line.receiveUntil("after"), "after");
}

}  // namespace
}  // namespace corvane::e2e
