// The emulation on its own: a screen, a line and a host of the test's making, no
// session around it.
#include "emulation/emulation_host.h"

#include <gtest/gtest.h>

#include <vector>

#include "emulation/classic_terminal.h"
#include "headless_fixture.h"

namespace corvane {
namespace {

class TestHost final : public EmulationHost {
 public:
  explicit TestHost(Printers& printers) : printers_(printers) {}

  ColourSettings colours{3, 1, 14};
  PrinterEchoSettings echo{"echo on", "echo off", "LPT1:", "INIT", false};
  int statusRowsDrawn = 0;
  std::vector<ErrorCondition> printerFailures;
  std::unique_ptr<PrinterOutput> slot;

  ColourSettings colourSettings() override { return colours; }
  void drawStatusRow() override { ++statusRowsDrawn; }
  PrinterEchoSettings printerEcho() override { return echo; }
  Printers& printers() override { return printers_; }
  std::unique_ptr<PrinterOutput>& printerSlot() override { return slot; }
  void reportPrinterFailure(const Failure& failure) override { printerFailures.push_back(failure.condition()); }

 private:
  Printers& printers_;
};

class EmulationAlone : public HeadlessFixture {
 protected:
  void SetUp() override {
    platform.line().openLine("COM1:9600,N,8,1");
    platform.printers().setPrinterWidth("LPT1:", 255);
  }

  // As the incoming path hands bytes over, a byte at a time.
  void push(ByteView bytes) {
    for (const char ch : bytes) engine.receive(ByteView(&ch, 1));
  }

  TerminalModes state;
  TestHost host{platform.printers()};
  ClassicTerminal engine{Terminal{state, platform.screen(), platform.line(), host}};
};

TEST_F(EmulationAlone, ColumnSwitchesTakeTheHostsColoursAndAskForRow25Only80Wide) {
  push("\x1bm");
  EXPECT_EQ(screen().width(), 40);
  EXPECT_FALSE(state.wideScreen);
  EXPECT_EQ(screen().colours(), (Colour{3, 1}));
  EXPECT_EQ(host.statusRowsDrawn, 0);
  push("\x1bl");
  EXPECT_EQ(screen().width(), 80);
  EXPECT_EQ(host.statusRowsDrawn, 1);
}

TEST_F(EmulationAlone, RenditionTakesTheHostsColours) {
  state.terminalType = TerminalType::Ansi;
  push("\x1b[7m");
  EXPECT_EQ(screen().colours(), (Colour{1, 3}));
  push("\x1b[0;1m");
  EXPECT_EQ(screen().colours(), (Colour{14, 1}));
}

TEST_F(EmulationAlone, PrinterEchoOpensTheHostsSlotAndReportsFailuresToIt) {
  state.terminalType = TerminalType::Ansi;
  push("\x1b[5i");
  EXPECT_TRUE(state.printoutActive);
  ASSERT_NE(host.slot, nullptr);
  EXPECT_EQ(platform.printerLog().output("LPT1:"), "INIT");
  EXPECT_EQ(rowTrimmed(screen(), 1), "echo on");
  push("\x1b[4i");
  EXPECT_FALSE(state.printoutActive);
  EXPECT_EQ(host.slot, nullptr);
  EXPECT_TRUE(host.printerFailures.empty());

  platform.printerLog().failNext(RecordingPrinters::Step::Open, ErrorCondition::DeviceTimeout);
  push("\x1b[5i");
  platform.printerLog().failNext(RecordingPrinters::Step::Print, ErrorCondition::OutOfPaper);
  push("\x1b[0i");
  EXPECT_EQ(host.printerFailures, (std::vector<ErrorCondition>{ErrorCondition::DeviceTimeout, ErrorCondition::OutOfPaper}));
  EXPECT_EQ(host.slot, nullptr);
  EXPECT_FALSE(engine.inEscape());
}

TEST_F(EmulationAlone, ALentSlotIsLeftAlone) {
  host.echo.slotLent = true;
  push("\x1b^");
  EXPECT_TRUE(state.printoutActive);
  EXPECT_EQ(platform.printerLog().openCount(), 0);
  EXPECT_EQ(host.slot, nullptr);
}

}  // namespace
}  // namespace corvane
