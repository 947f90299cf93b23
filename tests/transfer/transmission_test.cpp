/*
 * Checks what sending a file with Alt-T puts on the line, on the screen and into the session
 * state. A test writes a file, queues keys and remote bytes, at once or for a set time, lets
 * command() or runLoop() work them off, and then compares the sent bytes and the notices. The file
 * goes out in records of 128 bytes, and queued input takes effect between records or, in paced
 * sending, in the wait after a line. File sizes are therefore chosen so that the record boundary
 * falls where the case needs it.
 */
#include "transfer/transmission.h"

#include "platform/fault_file_system.h"
#include "transfer_fixture.h"

namespace corvane {
namespace {

using namespace pckeys;

class Transmission : public TransferFixture {
 protected:
  // The file sent with the option; what went out on the line.
  std::string send(const std::string& contents, const std::string& option = "") {
    writeFile("F.TXT", contents);
    // send() may run several times in one test, so the log is emptied first and the result holds
    // this transmission alone.
    remote().clearSent();
    // The option is typed directly behind the name, as in "f.txt=b", and the CR ends the entry.
    command(alt('T'), "f.txt" + option + "\r");
    return remote().sentText();
  }
};

// Binary sends each byte, Ctrl-Z included. Text stops at a Ctrl-Z only in the last record: 130
// t's, Ctrl-Z and "rest" make 135 bytes, so the Ctrl-Z is the third byte of the second record and
// 130 bytes go out. With Ctrl-Z first and 200 t's behind it, it lies in the first of two records
// and all 201 bytes go out.
TEST_F(Transmission, BinaryAndTextSendWhatTheirRulesSay) {
  eightDataBits();
  const std::string eof = "\x1a";
  const struct {
    const char* name;
    std::string contents, option, sent;
  } cases[] = {
      {"binary 256", std::string(256, 'b'), "=b", std::string(256, 'b')},
      {"binary 130", std::string(129, 'b') + eof, "=b", std::string(129, 'b') + eof},
      {"binary empty", "", "=b", ""},
      {"text, Ctrl-Z in the last record", std::string(130, 't') + eof + "rest", "", std::string(130, 't')},
      {"text, Ctrl-Z in an earlier record", eof + std::string(200, 't'), "", eof + std::string(200, 't')},
      {"text without Ctrl-Z", std::string(300, 't'), "", std::string(300, 't')},
      {"text empty", "", "", ""},
  };
  for (const auto& c : cases) {
    // Without this the end notice of the case before would still be on the screen and satisfy the
    // check below.
    screen().clearRegion(1, 1, 24, 80, screen().colours());
    EXPECT_EQ(send(c.contents, c.option), c.sent) << c.name;
    EXPECT_FALSE(state().transmitting) << c.name;
    EXPECT_FALSE(state().transmission) << c.name;  // and with it the option it was sent with
    EXPECT_TRUE(screenHas("===END OF FILE B:F.TXT===")) << c.name << "\n" << screenDump();
    EXPECT_EQ(screenHas("(sending file as binary...)"), c.option == "=b") << c.name;
  }
}

// 300 bytes make records of 128, 128 and 44. The last 44 are still to be read when the file is
// opened again, so the sent text is complete only if the reopening works without write access and
// goes on at the right place.
TEST_F(Transmission, AFileOnAWriteProtectedDiskIsSentAndTheSlotReopenedForReading) {
  FaultFileSystem disk{realFiles};
  useFileSystem(disk);
  disk.setWriteProtected(true);
  writeFile("F.TXT", std::string(300, 'r'));
  keys().pressNow(alt('T'));
  keys().typeNow("f.txt\r");
  // Printout switched on after the first record and off after the second: switching
  // off opens the transmission's file again by name.
  keys().pressNow(kCtrlPgUp);
  command(kCtrlPgUp);
  EXPECT_TRUE(screenHas("===Printout OFF===")) << screenDump();
  EXPECT_FALSE(state().printoutActive);
  EXPECT_EQ(remote().sentText(), std::string(300, 'r'));
  EXPECT_TRUE(screenHas("===END OF FILE B:F.TXT===")) << screenDump();
}

TEST_F(Transmission, NoticesTellTheRemoteOfTheStartAndTheEnd) {
  // With messages on, the remote gets a notice before and after the contents; the end notice
  // follows the last byte of the file with no CR between.
  state().messagesOn = true;
  EXPECT_EQ(send("abc"), "\r0 '===START OF FILE===\a\rabc65529 '===END OF FILE===\a\r");
}

// PgUp is already waiting when the transmission starts, yet the first record goes out whole: 128
// of the 1000 bytes, then the notice.
TEST_F(Transmission, TheTransmitKeyStopsItBetweenRecords) {
  state().messagesOn = true;
  writeFile("F.TXT", std::string(1000, 'x'));
  keys().pressNow(alt('T'));
  keys().typeNow("f.txt\r");
  command(kPgUp);
  // The remote's notice has no file name, which leaves two spaces in its place; the one on the
  // screen names the file.
  EXPECT_EQ(remote().sentText(), "\r0 '===START OF FILE===\a\r" + std::string(128, 'x') +
                                     "\r===TRANSMISSION OF FILE  TERMINATED===    \a\r");
  EXPECT_TRUE(screenHas("===TRANSMISSION OF FILE B:F.TXT TERMINATED===")) << screenDump();
  EXPECT_FALSE(state().transmitting);
  // The slot must be empty again after a stop, not only after the end of the file.
  EXPECT_FALSE(session->transmitSlot);
  EXPECT_EQ(row(25), " " + std::string(kHelpLineText));
}

TEST_F(Transmission, ReceivedTextShowsAndCommandsRunBetweenRecords) {
  state().echoOn = false;
  writeFile("F.TXT", std::string(1000, 'x'));
  remote().deliverNow("from the remote");
  keys().pressNow(alt('T'));
  keys().typeNow("f.txt\r");
  keys().pressNow(alt('S'));
  runLoop();
  EXPECT_EQ(remote().sentText(), std::string(1000, 'x'));
  EXPECT_TRUE(screenHas("from the remote"));
  // The dump was made while the transmission ran: its row 25 was the transmission's.
  const std::string dump = readFile("SCRNDUMP.CVN");
  EXPECT_NE(dump.find("from the remote"), std::string::npos);
  EXPECT_TRUE(screenHas("===END OF FILE B:F.TXT===")) << screenDump();
}

// The view opens a second file while F.TXT is part sent. Exactly 300 x's show that no record was
// lost or repeated. The space typed after the name answers the view's prompt.
TEST_F(Transmission, AViewBetweenRecordsLeavesTheTransmissionWhereItWas) {
  writeFile("F.TXT", std::string(300, 'x'));
  writeFile("OTHER.TXT", "other text\r\n");
  keys().pressNow(alt('T'));
  keys().typeNow("f.txt\r");
  keys().pressNow(alt('V'));
  keys().typeNow("other.txt\r ");
  runLoop();
  EXPECT_EQ(remote().sentText(), std::string(300, 'x'));
  EXPECT_TRUE(screenHas("===END OF FILE B:OTHER.TXT ==="));
  EXPECT_TRUE(screenHas("===END OF FILE B:F.TXT==="));
}

// The XOFF is there before the start but is noticed only after the first record, so 128 bytes go
// out and the other 872 wait for the release.
TEST_F(Transmission, XoffHoldsItUntilXonOrAltO) {
  writeFile("F.TXT", std::string(1000, 'x'));
  const Micros start = now();
  remote().deliverNow("\x13");
  deliverIn(seconds(5), "\x11");
  command(alt('T'), "f.txt\r");
  EXPECT_EQ(sentBetween(start, start + seconds(5)), std::string(128, 'x'));
  EXPECT_EQ(remote().sentText(), std::string(1000, 'x'));
  EXPECT_TRUE(screenHas("<<XOFF>>")) << screenDump();

  remote().clearSent();
  const Micros second = now();
  remote().deliverNow("\x13");
  // This time no XON comes; Alt-O alone has to end the hold.
  pressIn(seconds(3), alt('O'));
  command(alt('T'), "f.txt\r");
  EXPECT_EQ(sentBetween(second, second + seconds(3)), std::string(128, 'x'));
  EXPECT_EQ(remote().sentText(), std::string(1000, 'x'));
}

TEST_F(Transmission, RowTwentyFiveShowsWhatRemains) {
  // Held after the first record by XOFF, with nothing to release it.
  writeFile("F.TXT", std::string(1000, 'x'));
  remote().deliverNow("\x13");
  command(alt('T'), "f.txt\r");
  // 872 bytes left at 300 bit/s (1800 bytes a minute).
  EXPECT_THAT(row(25), ::testing::StartsWith("\x10 Transmitting B:F.TXT (ALT-T to terminate)   min. remain:"));
  // Offset 73 is column 74, so the figure and its trailing blanks fill the last seven columns of
  // the row.
  EXPECT_EQ(rowText(screen(), 25).substr(73), "  0.5  ");

  // The transmission above is still held, so the paced case begins with a new start.
  startQuietly();
  // The only CR is the last of 300 bytes, so the first record has no line end to pause at. After
  // it 172 of 300 bytes remain, 0.5733, shown as .57.
  writeFile("P.TXT", std::string(299, 'p') + "\r");
  remote().deliverNow("\x13");
  command(alt('T'), "p.txt=p\r");
  EXPECT_THAT(row(25), ::testing::StartsWith("\x10 Transmitting B:P.TXT=P (ALT-T to terminate)  percent remain:")) << screenDump();
  EXPECT_EQ(rowText(screen(), 25).substr(73), ".57    ");
}

// Fractions are rounded to two places and lose a leading zero, but 0.999 rounds up to 1.00 and
// keeps its one. Minutes have one decimal, are filled to five characters and stop at 999.9.
TEST_F(Transmission, FiguresOfTheRemainingAmount) {
  EXPECT_EQ(fractionText(0.5733), ".57");
  EXPECT_EQ(fractionText(0.005), ".01");
  EXPECT_EQ(fractionText(0.999), "1.00");
  EXPECT_EQ(minutesText(0.4844), "  0.5");
  EXPECT_EQ(minutesText(12.34), " 12.3");
  EXPECT_EQ(minutesText(5000), "999.9");
}

TEST_F(Transmission, PacedLinesEndWithASpaceAndWaitTheirPause) {
  // The first record: "abc", an empty line and a line of 119 d's; the last: "end".
  const std::string record1 = "abc\r\n\r\n" + std::string(119, 'd') + "\r\n";
  // The expected bytes depend on the record ending right after the third line: 5 + 2 + 121 = 128.
  ASSERT_EQ(record1.size(), 128u);
  const Micros start = now();
  const std::string sent = send(record1 + "end\r\n", "=p3");
  const std::string line3 = std::string(119, 'd') + " \r";
  EXPECT_EQ(sent, "abc \r \r" + line3 + "end\r");  // the last record: CR alone, no LF
  // 54 clock ticks after each line end before the next byte.
  const Micros pause = ticksToMicros(54);
  EXPECT_EQ(sentBetween(start, start + pause), "abc \r");
  EXPECT_EQ(sentBetween(start + pause, start + 2 * pause), " \r");
  // "end" is missing from this window because the pause after the third line also holds back the
  // next record.
  EXPECT_EQ(sentBetween(start + 2 * pause, start + 3 * pause), line3);
  EXPECT_TRUE(screenHas("abc")) << screenDump();
}

// The first line waits for the colon named in the option, which ends the "ok:" arriving at 10
// seconds; the second is released by the space bar at 20. "two" has no line end and goes out
// without a wait.
TEST_F(Transmission, APromptCharacterOrASpaceReleasesEachLine) {
  const std::string record1 = "one\r\n" + std::string(121, 'w') + "\r\n";
  ASSERT_EQ(record1.size(), 128u);
  writeFile("F.TXT", record1 + "two");
  const Micros start = now();
  deliverIn(seconds(10), "ok:");
  pressIn(seconds(20), plain(' '));
  command(alt('T'), "f.txt=p:\r");
  EXPECT_EQ(sentBetween(start, start + seconds(10)), "one \r");
  EXPECT_EQ(sentBetween(start + seconds(10), start + seconds(20)), std::string(121, 'w') + " \r");
  EXPECT_EQ(sentBetween(start + seconds(20), start + seconds(21)), "two");
  EXPECT_TRUE(screenHas("ok:"));
}

// The three line ends of the first record need three colons, and just three arrive. Alt-E must
// neither use one up nor make the rest of the record be dropped or sent again.
TEST_F(Transmission, ACommandKeyInAPaceWaitRunsAndThePacedRecordGoesOn) {
  const std::string record1 = "one\r\ntwo\r\n" + std::string(116, 'w') + "\r\n";
  ASSERT_EQ(record1.size(), 128u);
  writeFile("F.TXT", record1 + "end");
  deliverIn(seconds(1), ":");
  pressIn(seconds(2), alt('E'));  // read in the wait after "one": the echo toggle runs
  deliverIn(seconds(3), ":");
  deliverIn(seconds(4), ":");
  command(alt('T'), "f.txt=p:\r");
  EXPECT_TRUE(state().echoOn);
  EXPECT_TRUE(screenHas("===ECHO ON===")) << screenDump();
  EXPECT_EQ(remote().sentText(), "one \rtwo \r" + std::string(116, 'w') + " \rend");
}

TEST_F(Transmission, TheEarlierEditionShowsTheTextAndNotWhatArrives) {
  startQuietly(Edition::earlier());
  writeFile("CAP.TXT", "");
  command(alt('R'), "cap.txt\r");
  remote().deliverNow("remote text");
  // 220 bytes make two records, so there is a boundary at which the waiting remote text could have
  // been shown or captured.
  send("line one\r\nline two\r\n" + std::string(200, 'z'));
  EXPECT_TRUE(screenHas("line one")) << screenDump();
  EXPECT_TRUE(screenHas("line two"));
  EXPECT_FALSE(screenHas("remote text"));
  EXPECT_EQ(readFile("CAP.TXT"), "");
}

}  // namespace
}  // namespace corvane
