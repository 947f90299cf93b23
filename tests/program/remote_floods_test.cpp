// A hostile remote side floods the terminal with what makes it act: bells, requests
// for answers, printing. Whatever the flood, what it draws out of the program is
// bounded: a bell per frame, an answer of each kind per chunk of received text, its
// limit of printing in a run, a start of a printer command a second.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "program_fixture.h"
#include "session/status_line.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

class RemoteFloods : public ProgramFixture {
 protected:
  void SetUp() override { startQuietly(); }
};

// Each burst arrives whole and is shown in several chunks before the program waits
// again: the frame drawn then rings the bell once.
TEST_F(RemoteFloods, BellsRingOncePerFrame) {
  deliverIn(millis(100), Bytes(1000, '\a'));
  deliverIn(millis(300), "text" + Bytes(1000, '\a') + "more");
  deliverIn(millis(500), "no bell here");
  runLoop();
  EXPECT_THAT(platform.bell().times(), ElementsAre(millis(100), millis(300)));
}

// 1000 requests arriving at once are shown in chunks of at most 255 bytes (85 whole
// requests): each chunk draws one answer.
TEST_F(RemoteFloods, AnswersOnePerChunk) {
  state().terminalType = TerminalType::Ansi;
  Bytes flood;
  for (int i = 0; i < 1000; ++i) flood += "\x1b[c";
  deliverIn(millis(100), flood);
  runLoop();
  Bytes expected;
  for (std::size_t chunk = 0; chunk < (flood.size() + 254) / 255; ++chunk) expected += "\x1b[?1;11c";
  EXPECT_EQ(remote().sentText(), expected);
}

// ---------------------------------------------------------------------------------
// Printing asked for from the line.

constexpr const char* kLimitNote = "Remote printing stopped:";

std::size_t occurrences(const Bytes& text, const Bytes& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != Bytes::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

class PrintingFromTheLine : public ProgramFixture {
 protected:
  // Start-up with the command line's limit (none given: the default), then the print
  // port, its initialisation and the terminal type.
  void startWith(std::optional<std::uint64_t> limit, ByteView port = "LPT2:", TerminalType type = TerminalType::Ansi) {
    make();
    session->commandLine.remotePrintLimit = limit;
    runStartup(*session);
    remote().clearSent();
    session->defaults.printPort = Bytes(port);
    session->defaults.printInit = "INIT";
    platform.printers().setPrinterWidth(port, 255);
    platform.printers().setPrinterWidth("LPT1:", 255);
    state().terminalType = type;
  }
  Bytes printed(ByteView name) { return platform.printerLog().output(name); }
  bool noteShown() { return row(25).find(kLimitNote) != std::string::npos; }
  std::vector<Micros> opened(ByteView name) {
    std::vector<Micros> times;
    for (const auto& e : platform.printerLog().events())
      if (e.kind == RecordingPrinters::Event::Kind::Open && e.name == Bytes(name)) times.push_back(e.time);
    return times;
  }
};

struct PrintFlood {
  const char* name;
  TerminalType type;
  const char* port;     // "Print port"; print screens go to LPT1: whatever it says
  const char* printer;  // where the flood's printing goes
  Bytes start;          // sent once before the flood
  Bytes unit;           // the flood: this, again and again
  int count;
};

void PrintTo(const PrintFlood& f, std::ostream* os) { *os << f.name; }

const Bytes kLine = "a line of remote text to print\r\n";

const PrintFlood kFloods[] = {
    {"AnsiPrintScreen", TerminalType::Ansi, "LPT2:", "LPT1:", "", "\x1b[0i", 100},
    {"Vt52PrintScreen", TerminalType::Vt52, "LPT2:", "LPT1:", "", "\x1b]", 100},
    {"AnsiEchoCopiesWhatFollows", TerminalType::Ansi, "LPT2:", "LPT2:", "\x1b[5i", kLine, 2000},
    {"Vt52EchoCopiesWhatFollows", TerminalType::Vt52, "LPT2:", "LPT2:", "\x1b^", kLine, 2000},
    {"EchoToACommand", TerminalType::Ansi, "|cat >/dev/null", "|cat >/dev/null", "\x1b[5i", kLine, 2000},
    // Only the initialisation string goes out each time: echo is off again by the end
    // of the chunk that is copied.
    {"EchoOnAndOffAgain", TerminalType::Ansi, "LPT2:", "LPT2:", "", "\x1b[5iDATA\r\n\x1b[4i", 10000},
};

// Text for printer echo arrives a line at a time: a chunk that does not fit beside
// what waits in the 255-byte printer buffer switches printout off by itself.
class PrintFloods : public PrintingFromTheLine, public ::testing::WithParamInterface<PrintFlood> {
 protected:
  // The flood, a unit every millisecond from now on.
  void deliverFlood() {
    deliverIn(millis(1), GetParam().start);
    for (int i = 0; i < GetParam().count; ++i) deliverIn(millis(2 + i), GetParam().unit);
  }
};

// The printer gets exactly the limit, row 25 says so the first time, and a flood
// after that prints nothing more and says nothing more.
TEST_P(PrintFloods, StopAtTheLimitWithOneNote) {
  const PrintFlood& f = GetParam();
  constexpr std::uint64_t kLimit = 20000;
  startWith(kLimit, f.port, f.type);
  deliverFlood();
  runLoop();
  EXPECT_EQ(printed(f.printer).size(), kLimit);
  EXPECT_TRUE(noteShown()) << row(25);
  EXPECT_FALSE(state().printoutActive);
  EXPECT_EQ(platform.printerLog().openCount(), 0) << "the remote side's echo has ended";

  drawStatusLine(*session);
  deliverFlood();
  runLoop();
  EXPECT_EQ(printed(f.printer).size(), kLimit);
  EXPECT_FALSE(noteShown()) << row(25);
}

INSTANTIATE_TEST_SUITE_P(Floods, PrintFloods, ::testing::ValuesIn(kFloods),
                         [](const ::testing::TestParamInfo<PrintFlood>& param) { return param.param.name; });

// As the fault was found: 100,000 print-screen requests (400 KB) under the default
// limit of 1 MB; 0 on the command line turns the limit off.
TEST_F(PrintingFromTheLine, TheDefaultLimitIsOneMegabyteAndZeroIsNone) {
  const struct {
    const char* name;
    std::optional<std::uint64_t> limit;
    int requests;
    std::size_t printed;
    bool note;
  } cases[] = {
      {"default", std::nullopt, 100000, 1024 * 1024, true},
      {"none", 0, 1000, 1000 * 25 * 82, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform.printerLog().clear();
    startWith(c.limit);
    Bytes flood;
    for (int i = 0; i < c.requests; ++i) flood += "\x1b[0i";
    deliverIn(millis(100), flood);
    runLoop();
    EXPECT_EQ(printed("LPT1:").size(), c.printed);
    EXPECT_EQ(noteShown(), c.note);
  }
}

// Ctrl-PgUp is the user's echo: it prints everything, before the remote side's limit
// is reached and after, and a request from the line while it is on leaves it so.
TEST_F(PrintingFromTheLine, TheUsersEchoIsNotLimited) {
  startWith(1000);
  deliverIn(millis(100), "\x1b[0i");  // the remote side's limit, spent
  pressIn(millis(200), pckeys::kCtrlPgUp);
  for (int i = 0; i < 200; ++i) deliverIn(millis(300 + i), kLine);
  deliverIn(millis(600), "\x1b[5i");
  for (int i = 0; i < 200; ++i) deliverIn(millis(700 + i), kLine);
  runLoop();
  EXPECT_EQ(printed("LPT1:").size(), 1000u);
  EXPECT_TRUE(state().printoutActive);
  EXPECT_FALSE(state().printoutByRemote);
  EXPECT_EQ(occurrences(printed("LPT2:"), "a line of remote text"), 400u);
  EXPECT_EQ(printed("LPT2:").substr(0, 4), "INIT");
}

// Requests from the line start a printer command once a second at most: one every
// 100 ms for three seconds, each with its text in a chunk of its own, start it three
// times, and only the text after those starts is printed; the rest is dropped, not
// kept for a later start.
TEST_F(PrintingFromTheLine, ACommandIsStartedForTheLineOnceASecond) {
  startWith(std::nullopt, "|cat >/dev/null");
  for (int i = 0; i < 30; ++i) {
    const Micros at = millis(50) + millis(100) * i;
    remote().deliver(at, "\x1b[5i");
    remote().deliver(at + millis(10), "DATA " + std::to_string(i) + "\r\n");
    remote().deliver(at + millis(20), "\x1b[4i");
  }
  runLoop();
  const std::vector<Micros> starts = opened("|cat >/dev/null");
  EXPECT_EQ(starts, (std::vector<Micros>{millis(50), millis(1050), millis(2050)}));
  const Bytes out = printed("|cat >/dev/null");
  EXPECT_EQ(occurrences(out, "DATA"), 3u) << out;
  for (const char* expected : {"DATA 0\r", "DATA 10\r", "DATA 20\r"}) EXPECT_NE(out.find(expected), Bytes::npos);
  EXPECT_FALSE(noteShown());
}

// The user's Ctrl-PgUp starts the command every time, however quickly.
TEST_F(PrintingFromTheLine, TheUsersStartsAreNotHeldBack) {
  startWith(std::nullopt, "|cat >/dev/null");
  for (int i = 0; i < 6; ++i) pressIn(millis(100) * (i + 1), pckeys::kCtrlPgUp);
  runLoop();
  EXPECT_EQ(opened("|cat >/dev/null").size(), 3u);
}

}  // namespace
}  // namespace corvane
