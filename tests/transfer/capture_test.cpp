/*
 * Runs the receive command and the screen dump through the terminal loop and compares the files
 * they leave, the screen rows and the bytes sent to the remote. Keys and incoming bytes are queued
 * first and take effect when the loop runs, so each delivery is followed by runLoop before
 * anything is checked. Capture and dump share one disk: running out of space in either, or in the
 * printer's output, ends the capture, while an ordinary dump leaves it going. Tests with a failing
 * disk put a FaultFileSystem over the real files before the command that opens the capture.
 */
#include "platform/fault_file_system.h"
#include "transfer_fixture.h"

using namespace std::string_view_literals;

namespace corvane {
namespace {

using namespace pckeys;

class Capture : public TransferFixture {};

TEST_F(Capture, AppendsExactlyTheStrippedBytesUntilTheReceiveKey) {
  writeFile("CAP.TXT", "old\r\n");
  state().stripTable.count = 1;
  state().stripTable.pairs[0] = {'\n', ""};  // line feeds removed, and every NUL with them
  command(alt('R'), "cap.txt\r");
  EXPECT_TRUE(state().captureOn);
  EXPECT_EQ(row(25), "\x10 Receiving B:CAP.TXT  (ALT-R to Terminate)");

  // The sv suffix keeps the NUL inside the text; a plain C string would end at "b". The \x1a must
  // reach the file like any other byte and not end it.
  remote().deliverNow("a\r\nb\0c\x1a"sv);
  runLoop();
  // On disk as soon as it is shown, before the capture ends.
  EXPECT_EQ(readFile("CAP.TXT"), "old\r\na\rbc\x1a");

  remote().deliverNow("\x01more");
  runLoop();
  // PgDn ends the capture here; the notices test below ends it with a second Alt-R.
  command(kPgDn);
  EXPECT_FALSE(state().captureOn);
  EXPECT_EQ(readFile("CAP.TXT"), "old\r\na\rbc\x1a\x01more");
  const int end = rowWith("===RECEIPT OF FILE B:CAP.TXT TERMINATED===");
  ASSERT_GT(end, 0) << screenDump();
  EXPECT_EQ(row(end - 1), "bc\x1a\x01more");  // the line it ended
  EXPECT_EQ(row(end + 1), "");
  EXPECT_EQ(row(25), " " + std::string(kHelpLineText));
  EXPECT_FALSE(session->captureSlot);
  EXPECT_EQ(remote().sentText(), "");  // messages are off
}

TEST_F(Capture, NoticesGoToTheRemoteWithMessagesOn) {
  state().messagesOn = true;
  command(alt('R'), "cap.txt\r");
  EXPECT_EQ(remote().sentText(), "\a\r===READY TO RECEIVE===\r");
  remote().clearSent();
  command(alt('R'));
  EXPECT_EQ(remote().sentText(), "\a\r===FILE RECEIVED===\r");
}

TEST_F(Capture, AFullDiskEndsTheCaptureAndKeepsWhatFitted) {
  FaultFileSystem disk{realFiles};
  useFileSystem(disk);
  command(alt('R'), "cap.txt\r");
  // Set after the capture has opened its file, so the open succeeds and the write of six bytes
  // stops after "1234".
  disk.setDiskFull(4);
  remote().deliverNow("123456");
  runLoop();
  EXPECT_FALSE(state().captureOn);
  EXPECT_EQ(readFile("CAP.TXT"), "1234");
  const int full = rowWith("===DISK IS FULL===");
  ASSERT_GT(full, 0) << screenDump();
  EXPECT_EQ(row(full + 2), "===RECEIPT OF FILE B:CAP.TXT TERMINATED===");
  EXPECT_TRUE(screenHas("123456"));  // the chunk is still shown
  remote().deliverNow("later");
  runLoop();
  EXPECT_EQ(readFile("CAP.TXT"), "1234");
}

TEST_F(Capture, AFullDiskInAnotherCommandEndsTheCaptureAndTheTerminalGoesOn) {
  command(alt('R'), "cap.txt\r");
  // The printer stands for any other writer that finds the disk full.
  state().printoutActive = true;
  session->printerSlot = platform.printers().openPrinter("LPT1:");
  // The error comes from the print step, not from the capture's own file, which therefore still
  // gets the whole "text\r" before it is closed.
  platform.printerLog().failNext(RecordingPrinters::Step::Print, ErrorCondition::DiskFull);
  remote().deliverNow("text\r");
  runLoop();
  EXPECT_TRUE(screenHas("===DISK IS FULL===")) << screenDump();
  EXPECT_TRUE(screenHas("===RECEIPT OF FILE B:CAP.TXT TERMINATED==="));
  EXPECT_FALSE(state().captureOn);
  EXPECT_EQ(readFile("CAP.TXT"), "text\r");
  typeAndRun("on");
  EXPECT_EQ(remote().sentText(), "on");
}

TEST_F(Capture, TheScreenDumpRecordByteForByte) {
  screen().moveCursor(1, 1);
  screen().writeText("\xc9\xcd\xbb top row");
  screen().moveCursor(23, 71);
  // The ten digits fill columns 71 to 80, so the "9" falls in column 80 and the record has 70
  // blanks and "012345678", 79 characters.
  screen().writeText("0123456789");  // column 80 is not dumped
  screen().moveCursor(3, 1);
  command(alt('S'));
  command(alt('S'));
  // Three box characters and " top row" make 11, and the padding brings the row to 79.
  std::string row1 = "\xc9\xcd\xbb top row" + std::string(79 - 11, ' ');
  std::string record = row1 + "\r\n";
  for (int r = 2; r <= 22; ++r) record += std::string(79, ' ') + "\r\n";
  record += std::string(70, ' ') + "012345678\r\n";
  record += std::string(79, ' ') + "\r\n";
  record += std::string(79, '-') + "\r\n";
  record += "*** CORVANE III SCREENDUMP - 12-22-2026 at 10:00:00 ***\r\n";
  record += std::string(79, '=') + "\r\n";
  // The second dump is added after the first, and neither holds row 25: the record goes from row
  // 24 straight to the rule of dashes.
  EXPECT_EQ(readFile("SCRNDUMP.CVN"), record + record);
  // 440 Hz and 660 Hz for 2 ticks each, then the beep, for each dump.
  ASSERT_EQ(beeps(), 6u);
  EXPECT_EQ(platform.bell().times()[1] - platform.bell().times()[0], ticksToMicros(2));
  EXPECT_EQ(row(25), " " + std::string(kHelpLineText));
  EXPECT_EQ(screen().cursorRow(), 3);
  EXPECT_EQ(screen().cursorColumn(), 1);
}

TEST_F(Capture, TheEarlierEditionsDumpStamp) {
  startQuietly(Edition::earlier());
  command(alt('S'));
  const std::string dump = readFile("SCRNDUMP.CVN");
  const std::string stamp = "\r\n===CORVANE SCREENDUMP - " + dateText(platform.clock()) + " at " + timeText(platform.clock()) + "===\r\n";
  EXPECT_NE(dump.find(stamp), std::string::npos) << dump;
}

TEST_F(Capture, ADumpFileThatCannotBeOpenedIsNamedOnRowOne) {
  // A directory with the dump file's name makes the open fail on the real file system.
  std::filesystem::create_directory(dir.path() / "SCRNDUMP.CVN");
  screen().moveCursor(5, 3);
  command(alt('S'));
  // Index 39 is column 40; the message takes 31 columns and the remaining 10 must be blank.
  EXPECT_EQ(rowText(screen(), 1).substr(39), "***CAN'T OPEN B:SCRNDUMP.CVN***" + std::string(80 - 39 - 31, ' '));
  EXPECT_EQ(screen().colourAt(1, 40).foreground, 15);
  EXPECT_EQ(screen().cursorRow(), 5);
  EXPECT_EQ(screen().cursorColumn(), 3);
  EXPECT_EQ(beeps(), 3u);
}

TEST_F(Capture, ADumpDuringACaptureLeavesTheCaptureRunning) {
  command(alt('R'), "cap.txt\r");
  remote().deliverNow("before ");
  runLoop();
  command(alt('S'));
  remote().deliverNow("after");
  runLoop();
  EXPECT_TRUE(state().captureOn);
  EXPECT_EQ(readFile("CAP.TXT"), "before after");
  EXPECT_NE(readFile("SCRNDUMP.CVN").find("before"), std::string::npos);
}

TEST_F(Capture, AFullDiskDuringADumpEndsACaptureInProgress) {
  FaultFileSystem disk{realFiles};
  useFileSystem(disk);
  command(alt('R'), "cap.txt\r");
  // The capture is open but has received nothing, so it is the dump's own write that meets the
  // full disk.
  disk.setDiskFull();
  command(alt('S'));
  EXPECT_TRUE(screenHas("===DISK IS FULL==="));
  EXPECT_TRUE(screenHas("===RECEIPT OF FILE B:CAP.TXT TERMINATED===")) << screenDump();
  EXPECT_FALSE(state().captureOn);
}

}  // namespace
}  // namespace corvane
