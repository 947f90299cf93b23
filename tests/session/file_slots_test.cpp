/*
 * Tests how a session's file and printer slots are reopened from its state and closed again. A
 * slot is filled by hand, the state says whether capture, printout or a transmission is on, and
 * the function under test must make the slot agree with that state. The results are read from the
 * slot pointers, the files' contents and the recorded printer events.
 */
#include "session/file_slots.h"

#include <gtest/gtest.h>

#include "session/session_fixture.h"

namespace corvane {
namespace {

using Kind = RecordingPrinters::Event::Kind;

class FileSlots : public SessionFixture {
 protected:
  std::vector<Kind> printerEvents() {
    std::vector<Kind> kinds;
    for (const auto& e : platform.printerLog().events()) {
      // Width events are left out, so a comparison shows only the order of the remaining kinds,
      // such as opens and closes.
      if (e.kind != Kind::Width) kinds.push_back(e.kind);
    }
    return kinds;
  }
};

TEST_F(FileSlots, CaptureGoesOnInTheSameFileAfterACommandBorrowedTheSlot) {
  writeFile("cap.txt", "before:");
  state().captureOn = true;
  state().captureFileName = "CAP.TXT";
  reopenCapture(session());
  session().captureSlot->write("one");
  // A command put its own file in the slot meanwhile.
  session().captureSlot = platform.files().open("other.dat", OpenMode::Append);
  session().captureSlot->write("x");
  // The borrowed file gives way to the capture file, opened for appending again: "two" lands after
  // "before:one", and "x" stays in other.dat alone.
  reopenCapture(session());
  session().captureSlot->write("two");
  session().captureSlot->close();
  EXPECT_EQ(readFile("cap.txt"), "before:onetwo");
  EXPECT_EQ(readFile("other.dat"), "x");
}

TEST_F(FileSlots, WithoutCaptureTheSlotIsClosedAndEmpty) {
  session().captureSlot = platform.files().open("dir.dat", OpenMode::Append);
  session().captureSlot->write("kept");
  reopenCapture(session());
  EXPECT_EQ(session().captureSlot, nullptr);
  EXPECT_EQ(readFile("dir.dat"), "kept");
}

TEST_F(FileSlots, PrinterSlotHoldsTheTransmissionWhileOneRuns) {
  session().defaults.printPort = "LPT2:";
  writeFile("send.txt", std::string(300, 's'));
  state().printoutActive = true;
  state().transmitting = true;
  state().transferFileName = "SEND.TXT";
  session().printerSlot = platform.printers().openPrinter("LPT2:");
  reopenPrinterSlot(session());
  EXPECT_EQ(session().printerSlot, nullptr);
  ASSERT_NE(session().transmitSlot, nullptr);
  // Records are 128 bytes long. Of the 300 bytes, two records take 256, so the third holds the
  // last 44 and is filled up with 84 NULs.
  EXPECT_EQ(session().transmitSlot->readRecord(3), std::string(44, 's') + std::string(84, '\0'));
  // The printer opened above must have been closed, although printoutActive is still set: the
  // transmission goes first.
  EXPECT_EQ(platform.printerLog().openCount(), 0);

  state().transmitting = false;  // the transmission ended, printout is still on
  reopenPrinterSlot(session());
  EXPECT_EQ(session().transmitSlot, nullptr);
  ASSERT_NE(session().printerSlot, nullptr);
  session().printerSlot->printText("echo");
  EXPECT_EQ(platform.printerLog().output("LPT2:"), "echo");
  // The first Open is the test's own, the Close comes from the first reopening and the last Open
  // from the second.
  EXPECT_EQ(printerEvents(), (std::vector<Kind>{Kind::Open, Kind::Close, Kind::Open}));

  state().printoutActive = false;
  reopenPrinterSlot(session());
  EXPECT_EQ(session().printerSlot, nullptr);
  EXPECT_EQ(platform.printerLog().openCount(), 0);
}

TEST_F(FileSlots, CloseAllSlotsReportsNothing) {
  session().printerSlot = platform.printers().openPrinter("LPT1:");
  session().captureSlot = platform.files().open("cap.txt", OpenMode::Append);
  session().captureSlot->write("flushed");
  // The printer's close is made to fail, which must neither escape as an exception nor keep the
  // capture file from being closed with its text.
  platform.printerLog().failNext(RecordingPrinters::Step::Close, ErrorCondition::DeviceTimeout);
  EXPECT_NO_THROW(closeAllSlots(session()));
  EXPECT_EQ(session().printerSlot, nullptr);
  EXPECT_EQ(session().captureSlot, nullptr);
  EXPECT_EQ(readFile("cap.txt"), "flushed");
}

}  // namespace
}  // namespace corvane
