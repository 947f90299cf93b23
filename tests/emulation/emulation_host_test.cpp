// The emulation on its own: a screen, a line and a host of the test's making, no
// session around it.
#include "emulation/emulation_host.h"

#include <gtest/gtest.h>

#include <vector>

#include "emulation/classic_terminal.h"
#include "emulation/printout.h"
#include "headless_fixture.h"

namespace corvane {
namespace {

class TestHost final : public EmulationHost {
 public:
  TestHost(Printers& printers, const Clock& clock) : printers_(printers), clock_(clock) {}

  ColourSettings colours{3, 1, 14};
  PrinterEchoSettings echo{"echo on", "echo off", "LPT1:", "INIT", false};
  int statusRowsDrawn = 0;
  std::vector<ErrorCondition> printerFailures;
  std::unique_ptr<PrinterOutput> slot;
  RemotePrinting printing;
  int limitReports = 0;

  ColourSettings colourSettings() override { return colours; }
  void drawStatusRow() override { ++statusRowsDrawn; }
  PrinterEchoSettings printerEcho() override { return echo; }
  Printers& printers() override { return printers_; }
  std::unique_ptr<PrinterOutput>& printerSlot() override { return slot; }
  void reportPrinterFailure(const Failure& failure) override { printerFailures.push_back(failure.condition()); }
  RemotePrinting& remotePrinting() override { return printing; }
  Micros now() override { return clock_.now(); }
  void remotePrintLimitReached() override { ++limitReports; }

 private:
  Printers& printers_;
  const Clock& clock_;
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
  TestHost host{platform.printers(), platform.clock()};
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

// ---------------------------------------------------------------------------------
// Printing the remote side asks for, against the host's allowance and clock.

class RemotePrintRequests : public EmulationAlone {
 protected:
  // The times printers were opened under that name.
  std::vector<Micros> opened(ByteView name) {
    std::vector<Micros> times;
    for (const auto& e : platform.printerLog().events())
      if (e.kind == RecordingPrinters::Event::Kind::Open && e.name == Bytes(name)) times.push_back(e.time);
    return times;
  }
  Terminal terminal() { return Terminal{state, platform.screen(), platform.line(), host}; }
};

TEST_F(RemotePrintRequests, PrintScreensStopAtTheLimitAndSaySoOnce) {
  state.terminalType = TerminalType::Ansi;
  host.printing.limit = 5000;  // two pages of 2050 bytes and part of a third
  push("\x1b[0i\x1b[0i");
  EXPECT_EQ(platform.printerLog().output("LPT1:").size(), 4100u);
  EXPECT_EQ(host.limitReports, 0);
  push("\x1b[0i");
  EXPECT_EQ(platform.printerLog().output("LPT1:").size(), 5000u);
  EXPECT_EQ(host.limitReports, 1);
  push("\x1b[0i\x1b[0i");
  EXPECT_EQ(platform.printerLog().output("LPT1:").size(), 5000u);
  EXPECT_EQ(opened("LPT1:").size(), 3u) << "a request past the limit opens nothing";
  EXPECT_EQ(host.limitReports, 1);
}

// The initialisation string counts; echo the remote side switched on ends when it
// reaches the limit, and further requests from the line are dropped.
TEST_F(RemotePrintRequests, EchoFromTheLineEndsAtTheLimit) {
  state.terminalType = TerminalType::Ansi;
  host.printing.limit = 10;
  push("\x1b[5i");
  EXPECT_TRUE(state.printoutActive);
  EXPECT_TRUE(state.printoutByRemote);
  push("\x1b[4i\x1b[5i");
  EXPECT_EQ(platform.printerLog().output("LPT1:"), "INITINIT");
  push("\x1b[4i\x1b[5i");
  EXPECT_EQ(platform.printerLog().output("LPT1:"), "INITINITIN");
  EXPECT_FALSE(state.printoutActive);
  EXPECT_EQ(host.slot, nullptr);
  EXPECT_EQ(host.limitReports, 1);
  const std::string screenBefore = rowTrimmed(screen(), 6);
  push("\x1b[5i");
  EXPECT_FALSE(state.printoutActive) << "dropped";
  EXPECT_EQ(opened("LPT1:").size(), 3u);
  EXPECT_EQ(rowTrimmed(screen(), 6), screenBefore) << "a dropped request shows nothing";
}

// Printing the user switches on is not counted, and a request from the line while the
// user's echo is on leaves it the user's.
TEST_F(RemotePrintRequests, TheUsersEchoIsNotCounted) {
  state.terminalType = TerminalType::Ansi;
  host.printing.limit = 2;
  host.printing.printed = 2;
  Terminal t = terminal();
  printoutOn(t, PrintRequester::User);
  EXPECT_TRUE(state.printoutActive);
  EXPECT_FALSE(state.printoutByRemote);
  push("\x1b[5i");
  EXPECT_TRUE(state.printoutActive);
  EXPECT_FALSE(state.printoutByRemote);
  EXPECT_EQ(platform.printerLog().output("LPT1:"), "INITINIT");
  EXPECT_EQ(host.limitReports, 0);
  push("\x1b[4i\x1b[5i");
  EXPECT_FALSE(state.printoutActive) << "off, the next request is the remote side's, past its limit";
}

// A command printer is started for the line once a second at most: the requests in
// between are dropped, whatever echo was on before stays as it was. The user's starts
// are not held back and do not count as the remote side's.
TEST_F(RemotePrintRequests, ACommandIsStartedForTheLineOnceASecond) {
  state.terminalType = TerminalType::Ansi;
  host.echo.port = "|lp";
  const struct {
    Micros at;
    const char* what;  // "line on", "line off", "user on"
    bool on;           // printout afterwards
  } steps[] = {
      {0, "line on", true},            {millis(10), "line off", false}, {millis(500), "line on", false},
      {millis(999), "line on", false}, {seconds(1), "line on", true},   {seconds(1.2), "line off", false},
      {seconds(1.3), "user on", true}, {seconds(1.4), "line on", true},  // the user's echo, left as it was
      {seconds(1.5), "line off", false}, {seconds(1.6), "user on", true}, {seconds(2), "line on", true},
  };
  for (const auto& step : steps) {
    clock().advanceTo(step.at);
    const std::string what = step.what;
    if (what == "line on") push("\x1b[5i");
    if (what == "line off") push("\x1b[4i");
    if (what == "user on") {
      Terminal t = terminal();
      printoutOn(t, PrintRequester::User);
    }
    EXPECT_EQ(state.printoutActive, step.on) << what << " at " << step.at;
  }
  EXPECT_EQ(opened("|lp"), (std::vector<Micros>{0, seconds(1), seconds(1.3), seconds(1.6), seconds(2)}));
}

}  // namespace
}  // namespace corvane
