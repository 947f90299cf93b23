/*
 * Drives the printout switch and the screen print against recording printers, then checks three
 * things together: the messages on the screen, the bytes each port received and the order of opens
 * and closes. Session state ties the cases together: the printoutActive flag says whether printout
 * is on, while the printer or a transmission's file may be held apart from it. Several cases set
 * these by hand to reach combinations that plain switching would not give.
 */
#include "emulation/printout.h"

#include <gtest/gtest.h>

#include "emulation/session_terminal.h"
#include "program/incoming.h"
#include "session/screen_text.h"
#include "session/session_fixture.h"

namespace corvane {
namespace {

using Kind = RecordingPrinters::Event::Kind;

class Printout : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    session().defaults.printPort = "LPT2:";
    session().defaults.printInit = "\x1b@";
    platform.printers().setPrinterWidth("LPT2:", 255);
  }
  Bytes printed() { return platform.printerLog().output("LPT2:"); }
  // Width events are left out so that cases can compare the opens and closes as one ordered list;
  // the other kinds keep the order in which they were logged.
  std::vector<Kind> printerEvents() {
    std::vector<Kind> kinds;
    for (const auto& e : platform.printerLog().events()) {
      if (e.kind != Kind::Width) kinds.push_back(e.kind);
    }
    return kinds;
  }
};

TEST_F(Printout, OnOpensThePrintPortWithItsInitialisationAndOffClosesIt) {
  printoutOn(SessionTerminal(session()).terminal(), PrintRequester::User);
  EXPECT_TRUE(state().printoutActive);
  EXPECT_EQ(row(1), "===Printout ON ===");
  EXPECT_EQ(printed(), "\x1b@");
  // Looked for only after printout is switched off, where it must follow the two initialisation
  // bytes.
  appendToPrintBuffer(session(), "line\r");
  printoutOff(SessionTerminal(session()).terminal());
  EXPECT_FALSE(state().printoutActive);
  EXPECT_EQ(row(2), "===Printout OFF===");
  EXPECT_EQ(cursor(), std::make_pair(3, 1));
  EXPECT_EQ(printed(), "\x1b@line\r");
  EXPECT_EQ(session().printerSlot, nullptr);
  EXPECT_EQ(platform.printerLog().openCount(), 0);
}

TEST_F(Printout, EarlierEditionMessages) {
  useEdition(Edition::earlier());
  session().defaults.printPort = "LPT2:";
  printoutOn(SessionTerminal(session()).terminal(), PrintRequester::User);
  printoutOff(SessionTerminal(session()).terminal());
  EXPECT_EQ(row(1), "===PRINTOUT ON===");
  EXPECT_EQ(row(2), "===PRINTOUT OFF===");
}

TEST_F(Printout, OnAgainClosesAndReopensAPrinterLeftOpen) {
  printoutOn(SessionTerminal(session()).terminal(), PrintRequester::User);
  // Clearing just the flag leaves the printer open, so the second switch on has to close it first.
  // The initialisation goes out with each open, hence twice.
  state().printoutActive = false;  // as after an out-of-paper failure
  printoutOn(SessionTerminal(session()).terminal(), PrintRequester::User);
  EXPECT_EQ(printerEvents(), (std::vector<Kind>{Kind::Open, Kind::Close, Kind::Open}));
  EXPECT_EQ(printed(), "\x1b@\x1b@");
}

// The transmission's file holds the printer slot: switching printout neither closes
// it nor opens the printer, and received text is not echoed into it.
TEST_F(Printout, SwitchingDuringATransmissionLeavesItsFileAlone) {
  writeFile("send.txt", "data");
  state().transmitting = true;
  state().transferFileName = "send.txt";
  session().transmitSlot = platform.files().open("send.txt", OpenMode::Records);
  // Kept to compare identity later: a file closed and opened again could hold the same data and
  // still not be this object.
  File* transmission = session().transmitSlot.get();

  printoutOn(SessionTerminal(session()).terminal(), PrintRequester::User);
  EXPECT_TRUE(state().printoutActive);
  EXPECT_EQ(row(1), "===Printout ON ===");
  remote().deliverNow("received\r\n");
  processIncoming(session());
  printoutOff(SessionTerminal(session()).terminal());
  EXPECT_FALSE(state().printoutActive);

  EXPECT_EQ(session().transmitSlot.get(), transmission);
  EXPECT_EQ(session().transmitSlot->readRecord(1).substr(0, 4), "data");
  EXPECT_EQ(readFile("send.txt"), "data");
  EXPECT_TRUE(printerEvents().empty());
  EXPECT_EQ(printed(), "");
}

TEST_F(Printout, PrintScreenSendsEveryRowToLpt1) {
  platform.printers().setPrinterWidth("LPT1:", 255);
  print(session(), "top");
  printScreen(SessionTerminal(session()).terminal());
  const Bytes out = platform.printerLog().output("LPT1:");
  EXPECT_EQ(out.substr(0, 5), "top  ");
  // Each of the 25 rows, blank ones and row 25 included, gives its 80 characters and two bytes
  // more: 2050 in all.
  EXPECT_EQ(out.size(), 25u * 82u);
}

}  // namespace
}  // namespace corvane
