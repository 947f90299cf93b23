// The whole corvane program in a real terminal, its line on a pseudo-terminal.
#include <gtest/gtest.h>
#include <termios.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_harness.h"

namespace corvane::e2e {
namespace {

const std::string kNoSerialPort = "*** This program requires that you have a serial port.";
const std::string kHelpLine =
    " ^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help";

std::string repeat(const std::string& glyph, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += glyph;
  return out;
}

std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// A banner row: the text between two vertical bars, 40 cells from column 39.
std::string boxRow(const std::string& text) { return "\u2502" + padded(text, 38) + "\u2502"; }

// Started in an empty directory the program keeps its settings in the user's settings
// folder; with -C in the directory named. Either way the factory file is written there,
// and nothing else is.
struct FactoryFileCase {
  const char* name;
  bool directoryOption;
};

class FactoryFile : public ::testing::TestWithParam<FactoryFileCase> {};

TEST_P(FactoryFile, IsWrittenWhereTheSettingsLiveOnAFirstStart) {
  TempDir dir;
  const bool chosen = GetParam().directoryOption;
  TmuxPane pane(dir.path(), std::string("exec ") + CORVANE_BINARY + (chosen ? " -C " + dir.path().string() : ""));
  const std::filesystem::path folder = chosen ? dir.path() : pane.homeFolder() / ".config" / "corvane";

  // The factory port is COM1: (/dev/ttyS0). Without a UART behind it the program ends
  // with its no-serial-port message; with one it runs. Either way the file is written
  // before the line is opened.
  bool noPort = false;
  ASSERT_TRUE(pane.waitForScreen([&](const PaneScreen& s) {
    noPort = s.contains(kNoSerialPort);
    return noPort || (s.contains(kProceed) && s.contains("CORVANE III"));
  })) << pane.lastDump();
  if (noPort) {
    EXPECT_TRUE(waitFor([&] { return pane.paneDead(); })) << "still running after the message";
  }

  if (!chosen) {
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "the working directory got a file";
  }
  auto file = readFile(folder / "corvane.def");
  ASSERT_TRUE(file.has_value()) << "corvane.def was not created in " << folder;
  ASSERT_FALSE(file->empty());
  EXPECT_EQ(file->back(), '\x1a');
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = file->find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(file->substr(start, end - start));
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines.front(), "\"INITIALIII\"");
  EXPECT_EQ(lines.back(), "\"INITIALIII\"");
  EXPECT_EQ(lines[1], "\"Baud rate\",\"300\"");
  EXPECT_EQ(file->substr(start), "\x1a") << "bytes after the last line";
  EXPECT_EQ(*file, defaultsFileBytes(factorySettings(30)));
}

INSTANTIATE_TEST_SUITE_P(Folders, FactoryFile,
                         ::testing::Values(FactoryFileCase{"SettingsFolder", false},
                                           FactoryFileCase{"DirectoryOption", true}),
                         [](const auto& param) { return std::string(param.param.name); });

// 80x24 is where xterm, GNOME Terminal and Konsole start. The program asks for 80x25
// (tmux does not take the request) and meanwhile works in the room there is: rows 1-23
// around the cursor, row 25 at the bottom once the note about the hidden row has gone
// with the first key.
TEST(ProgramStart, InAnEightyByTwentyFourTerminalWorksAndSaysARowIsHidden) {
  ProgramOnLine run;
  writeFile(run.dir / "corvane.def", defaultsFileBytes(settingsForDevice(run.line.devicePath())));
  run.pane.emplace(run.dir.path(), std::string("exec ") + CORVANE_BINARY, 80, 24);
  TmuxPane& pane = *run.pane;
  const std::string note = "corvane: 80x24 shows only part of the 80x25 screen, around the cursor";
  ASSERT_TRUE(pane.waitForScreen([&](const PaneScreen& s) {
    return s.row(1).starts_with(kProceed) && s.row(24) == note && s.contains("CORVANE III");
  })) << pane.lastDump();
  pane.type("live");
  EXPECT_EQ(run.line.receiveUntil("live"), "live");
  EXPECT_TRUE(pane.waitForScreen([](const PaneScreen& s) { return s.row(24) == kHelpLine; })) << pane.lastDump();

  pane.resize(80, 25);
  ASSERT_TRUE(pane.waitForScreen([](const PaneScreen& sc) {
    return sc.row(1).starts_with(kProceed) && sc.row(25) == kHelpLine && sc.contains("CORVANE III");
  })) << pane.lastDump();
}

using TerminalOnLine = ReadyOnLine;

TEST_F(TerminalOnLine, DrawsTheBannerProceedAndHelpLine) {
  ASSERT_TRUE(pane().waitForScreen([](const PaneScreen& s) { return s.row(25) == kHelpLine; }))
      << pane().lastDump();
  PaneScreen s = pane().screen();
  struct Expected {
    int row, column;
    std::string text;
  };
  const std::vector<Expected> expected = {
      {1, 1, kProceed},
      {1, 44, "MAKE SURE THAT YOUR MODEM IS ON"},
      {2, 39, "\u2552" + repeat("\u2550", 38) + "\u2555"},
      {3, 39, boxRow("      =====   CORVANE III    =====")},
      {4, 39, boxRow("")},
      {5, 39, boxRow("       Communications Program for")},
      {6, 39, boxRow("       The IBM Personal Computer")},
      {7, 39, boxRow("")},
      {8, 39, "\u2502" + repeat("\u2500", 38) + "\u2502"},
      {9, 39, boxRow(" Press: <Home> for command summary")},
      {10, 39, boxRow("        <Alt>-E if you can't see")},
      {11, 39, boxRow("               your keyboard input")},
      {12, 39, boxRow("        <Ctr>-Home for Split")},
      {13, 39, boxRow("              Screen Operation")},
      {14, 39, "\u2558" + repeat("\u2550", 38) + "\u255b"},
      {15, 40, "(DOS 2.1 Version - Requires 128K)"},
  };
  for (const auto& e : expected) {
    int length = static_cast<int>(e.text.size());
    if (e.column == 39) length = 40;  // the box rows hold multi-byte glyphs
    EXPECT_EQ(s.cells(e.row, e.column, length), e.text) << "row " << e.row << "\n" << s.dump();
  }
  EXPECT_EQ(s.cells(1, 14, 25), std::string(25, ' ')) << s.dump();
  // The terminal text goes on below the ready marker.
  EXPECT_TRUE(pane().waitForCursor({2, 1})) << ::testing::PrintToString(pane().cursor());
}

// Made small while running, the terminal shows the part of the screen around the
// cursor and row 25 at its bottom (after the note, until a key), and goes on: what
// arrives is shown, keys are sent. Grown again it shows the whole screen.
TEST_F(TerminalOnLine, InASmallTerminalShowsThePartAroundTheCursorAndRedrawsWhenItGrows) {
  ASSERT_TRUE(pane().waitForScreen([](const PaneScreen& s) { return s.row(25) == kHelpLine; }))
      << pane().lastDump();

  pane().resize(60, 20);
  ASSERT_TRUE(pane().waitForScreen([&](const PaneScreen& s) {
    return s.row(1).starts_with(kProceed) && s.row(20).starts_with("corvane: 60x20 shows only part");
  })) << pane().lastDump();
  EXPECT_EQ(pane().last()->cells(3, 39, 22), "\u2502      =====   CORVANE") << pane().lastDump();

  // 30 lines on, the cursor is at row 24, the last line at row 23: rows 6-24 are shown.
  for (int i = 1; i <= 30; ++i) run.line.send("while small " + std::to_string(i) + "\r\n");
  pane().type("k");
  EXPECT_EQ(run.line.receiveUntil("k"), "k");
  ASSERT_TRUE(pane().waitForScreen([](const PaneScreen& s) {
    return s.row(18) == "while small 30" && s.row(20) == kHelpLine.substr(0, 60);
  })) << pane().lastDump();
  EXPECT_EQ(pane().last()->cells(1, 1, 14), "while small 13") << pane().lastDump();
  EXPECT_TRUE(pane().waitForCursor({19, 1})) << ::testing::PrintToString(pane().cursor());

  pane().resize(80, 25);
  // Drawn again from the top: the checks below read the first look showing all of it.
  ASSERT_TRUE(pane().waitForScreen([](const PaneScreen& s) {
    return s.cells(1, 1, 14) == "while small 8 " && s.row(23) == "while small 30" && s.row(25) == kHelpLine;
  })) << pane().lastDump();
  EXPECT_TRUE(pane().waitForCursor({24, 1})) << ::testing::PrintToString(pane().cursor());
}

TEST_F(TerminalOnLine, OpensTheLineRawAtItsSpeed) {
  termios t = run.line.lineSettings();
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_NE(t.c_cflag & CREAD, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << "line not in raw mode";
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF), 0u)
      << "line translates or flow-controls input";
  EXPECT_EQ(t.c_oflag & OPOST, 0u) << "line translates output";
}

TEST_F(TerminalOnLine, SendsTypedKeysToTheLineUnchanged) {
  struct Case {
    std::string name;
    std::vector<std::string> tmuxKeys;  // key names, or empty to send `raw`
    std::string raw;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"letters", {}, "Hello, line", "Hello, line"},
      {"Enter", {"Enter"}, "", "\r"},
      {"Ctrl-J", {}, "\n", "\n"},
      {"Tab", {"Tab"}, "", "\t"},
      {"Ctrl-C Ctrl-S Ctrl-Q Ctrl-Z", {}, "\x03\x13\x11\x1a", "\x03\x13\x11\x1a"},
      {"Backspace", {"BSpace"}, "", "\x08"},
      {"lone Escape", {"Escape"}, "", "\x1b"},
      {"Up Down Right Left", {"Up", "Down", "Right", "Left"}, "", "\x1b" "A\x1b" "B\x1b" "C\x1b" "D"},
      {"Delete", {"DC"}, "", "\x7f"},
  };
  for (const auto& c : cases) {
    if (c.tmuxKeys.empty()) {
      pane().bytes(c.raw);
    } else {
      pane().keys(c.tmuxKeys);
    }
    std::string got = run.line.receiveUntil(c.expected);
    // Then a marker key, so that extra bytes sent for the case show up. It goes only
    // after the case's bytes arrived: an Escape followed at once by "#" would be Alt-#.
    pane().type("#");
    got += run.line.receiveUntil("#");
    EXPECT_EQ(got, c.expected + "#") << c.name;
  }
}

// A UTF-8 terminal sends é as two bytes; the PC keyboard typed its code, 130.
TEST_F(TerminalOnLine, SendsTypedCharactersOutsideAsciiAsTheirPcCodes) {
  struct Case {
    std::string name, typed, sent;
  };
  const std::vector<Case> cases = {
      {"e acute", "\u00e9", "\x82"},
      {"pound", "\u00a3", "\x9c"},
      {"u umlaut", "\u00fc", "\x81"},
      {"box line", "\u2500", "\xc4"},
      {"in a word", "caf\u00e9", "caf\x82"},
      {"euro, which the PC lacks: nothing", "\u20ac", ""},
      {"malformed: nothing", "\xc3", ""},
  };
  for (const auto& c : cases) {
    pane().bytes(c.typed);
    pane().type("#");  // the marker: whatever the case sent arrives before it
    EXPECT_EQ(run.line.receiveUntil("#"), c.sent + "#") << c.name;
  }
}

TEST_F(TerminalOnLine, RunsCommandKeysAsTheTerminalSendsThem) {
  // Shift-Tab arrives as CSI Z: the version on a line of its own.
  pane().keys({"BTab"});
  ASSERT_TRUE(pane().waitForText("840120")) << pane().lastDump();
  EXPECT_EQ(pane().screen().cells(2, 1, 38), padded("840120", 38)) << pane().lastDump();
  EXPECT_TRUE(pane().waitForCursor({3, 1})) << ::testing::PrintToString(pane().cursor());

  // Home: the command summary over the banner, drawn from its top row to its last.
  pane().keys({"Home"});
  ASSERT_TRUE(pane().waitForScreen([](const PaneScreen& sc) {
    return sc.contains("COMMAND SUMMARY") && sc.contains("Ctrl-End = send sustained Break signal");
  })) << pane().lastDump();
  const PaneScreen s = *pane().last();
  EXPECT_EQ(s.cells(2, 39, 40), boxRow("  ===CORVANE III  COMMAND SUMMARY===  ")) << s.dump();
  EXPECT_EQ(s.cells(23, 39, 40), boxRow("Ctrl-End = send sustained Break signal")) << s.dump();

  // Alt-E: typed text is shown as well as sent.
  pane().keys({"M-e"});
  ASSERT_TRUE(pane().waitForText("===ECHO ON===")) << pane().lastDump();
  pane().type("echoed");
  EXPECT_EQ(run.line.receiveUntil("echoed"), "echoed");
  EXPECT_TRUE(pane().waitForScreen([](const PaneScreen& sc) {
    int row = sc.rowWith("echoed");
    return row > sc.rowWith("===ECHO ON===") && sc.cells(row, 1, 6) == "echoed";
  })) << pane().lastDump();
}

TEST_F(TerminalOnLine, ShowsReceivedText) {
  // The cursor stands at row 2, column 1 below the ready marker.
  run.line.send("HELLO\r\nWORLD\r\nAB\nCD\r\nXXXX\rYY\r\n\x1b[2J\xc9\xcd\xbb");
  const std::string lastRow = "\u2190[2J\u2554\u2550\u2557";
  ASSERT_TRUE(pane().waitForText(lastRow)) << pane().lastDump();
  PaneScreen s = pane().screen();
  struct Row {
    int row;
    std::string text;
    int cells;
  };
  const std::vector<Row> rows = {
      {2, "HELLO", 5},   // CR LF: column 1 of the next row
      {3, "WORLD", 5},
      {4, "AB", 2},
      {5, "  CD", 4},    // LF alone keeps the column
      {6, "YYXX", 4},    // CR alone goes back to column 1 of the same row
      {7, lastRow, 7},   // ESC shown as its glyph, not interpreted; CP437 box characters
  };
  for (const auto& r : rows) {
    EXPECT_EQ(s.cells(r.row, 1, r.cells), r.text) << "row " << r.row << "\n" << s.dump();
    // Up to column 38 nothing else; the banner box still stands from column 39.
    EXPECT_EQ(s.cells(r.row, r.cells + 1, 38 - r.cells), std::string(static_cast<size_t>(38 - r.cells), ' '))
        << "row " << r.row << "\n" << s.dump();
  }
  EXPECT_TRUE(s.contains("CORVANE III")) << "received ESC [2J cleared the screen\n" << s.dump();
  EXPECT_TRUE(pane().waitForCursor({7, 8})) << ::testing::PrintToString(pane().cursor());
  EXPECT_EQ(s.row(25), kHelpLine) << "row 25 is not part of the terminal area";
}

TEST_F(TerminalOnLine, HandlesAKeyWhileTheLineNeverFallsQuiet) {
  std::atomic<bool> stop{false};
  size_t written = 0;
  std::thread remote([&] { written = run.line.flood("a burst that does not end\r\n", stop); });
  bool burstShown = pane().waitForText("a burst that does not end");
  bool asked = false;
  if (burstShown) {
    pane().keys({"M-x"});
    asked = pane().waitForText("Do you want to do this (y/n)?");
  }
  stop = true;
  remote.join();
  ASSERT_TRUE(burstShown) << pane().lastDump();
  EXPECT_TRUE(asked) << "the key waited for the line to fall quiet\n" << pane().lastDump();
  EXPECT_GT(written, 0u);
}

TEST_F(TerminalOnLine, ExitQuestionAnsweredNoKeepsTheTerminalRunning) {
  pane().keys({"M-x"});
  ASSERT_TRUE(pane().waitForText("Do you want to do this (y/n)?")) << pane().lastDump();
  PaneScreen s = pane().screen();
  EXPECT_EQ(s.row(1), "===EXIT TO DOS===") << s.dump();
  EXPECT_EQ(s.row(2), "") << s.dump();
  EXPECT_EQ(s.row(3), "WARNING!  If you proceed you will terminate the program.") << s.dump();
  EXPECT_EQ(s.row(4).substr(0, 29), "Do you want to do this (y/n)?") << s.dump();

  pane().type("n");
  ASSERT_TRUE(pane().waitForScreen([](const PaneScreen& sc) {
    int proceed = sc.rowWith(kProceed);
    return proceed > 4;
  })) << pane().lastDump();
  EXPECT_FALSE(pane().paneDead());
  pane().type("still here");
  EXPECT_EQ(run.line.receiveUntil("still here"), "still here");
}

}  // namespace
}  // namespace corvane::e2e
