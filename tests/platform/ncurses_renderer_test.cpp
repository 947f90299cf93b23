// The renderer, the raw session and the keyboard together on a real terminal: the probe
// program runs them inside a tmux pane, and the pane's contents tell what a user sees.
#include "platform/ncurses_renderer.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "eventually.h"
#include "pty_pair.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Runs a program and returns what it wrote to its standard output.
std::string run(const std::vector<std::string>& argv) {
  int out[2];
  if (pipe(out) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// One cell of a captured pane: its character (UTF-8) and colours (-1: the default).
struct Shown {
  std::string glyph;
  int fg = -1, bg = -1;
  bool blink = false, bold = false;
};

// Reads `capture-pane -e`: lines of characters with SGR sequences between them, each
// telling what changed since the cell before, the end of the line above included.
std::vector<std::vector<Shown>> cells(const std::string& capture) {
  std::vector<std::vector<Shown>> out(1);
  Shown pen;
  const std::string& line = capture;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == '\n') {
      out.emplace_back();
      ++i;
      continue;
    }
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      std::size_t end = line.find('m', i);
      std::vector<int> codes;
      std::istringstream params(line.substr(i + 2, end - i - 2));
      for (std::string p; std::getline(params, p, ';');) codes.push_back(p.empty() ? 0 : std::stoi(p));
      if (codes.empty()) codes.push_back(0);
      for (std::size_t k = 0; k < codes.size(); ++k) {
        int c = codes[k];
        if (c == 0) pen = Shown{};
        else if (c == 1) pen.bold = true;
        else if (c == 22) pen.bold = false;
        else if (c == 5) pen.blink = true;
        else if (c == 25) pen.blink = false;
        else if (c >= 30 && c <= 37) pen.fg = c - 30;
        else if (c >= 90 && c <= 97) pen.fg = c - 90 + 8;
        else if (c >= 40 && c <= 47) pen.bg = c - 40;
        else if (c >= 100 && c <= 107) pen.bg = c - 100 + 8;
        else if (c == 39) pen.fg = -1;
        else if (c == 49) pen.bg = -1;
        else if ((c == 38 || c == 48) && k + 2 < codes.size() && codes[k + 1] == 5) {
          (c == 38 ? pen.fg : pen.bg) = codes[k + 2];
          k += 2;
        }
      }
      i = end + 1;
      continue;
    }
    std::size_t len = 1;
    while (i + len < line.size() && (static_cast<unsigned char>(line[i + len]) & 0xC0) == 0x80) ++len;
    Shown cell = pen;
    cell.glyph = line.substr(i, len);
    out.back().push_back(cell);
    i += len;
  }
  return out;
}

// A tmux server of our own (its own socket) with one pane running the probe.
class ProbeInTmux {
 public:
  ProbeInTmux(const std::string& scenario, int columns, int rows, const std::string& term = "tmux-256color") {
    static int count = 0;
    socket_ = "corvane-render-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    dir_ = fs::temp_directory_path() / socket_;
    fs::create_directories(dir_);
    std::ofstream(dir_ / "tmux.conf") << "set -g default-terminal " << term << "\nset -g remain-on-exit on\n";
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("TMUX");
    run({"tmux", "-u", "-L", socket_, "-f", (dir_ / "tmux.conf").string(), "new-session", "-d", "-s", "t", "-x",
         std::to_string(columns), "-y", std::to_string(rows),
         "exec " + std::string(RENDER_PROBE_BINARY) + " " + scenario + " " + result().string()});
    pid_ = std::atoi(tmux({"display", "-p", "-t", "t", "#{pane_pid}"}).c_str());
    auto path = lines(tmux({"display", "-p", "#{socket_path}"}));
    if (!path.empty()) socketPath_ = path.front();
  }
  ~ProbeInTmux() {
    tmux({"kill-server"});
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    if (!socketPath_.empty()) fs::remove(socketPath_, ignored);  // tmux leaves it behind
  }

  std::string tmux(std::vector<std::string> args) const {
    args.insert(args.begin(), {"tmux", "-u", "-L", socket_});
    return run(args);
  }
  std::vector<std::string> text() const { return lines(tmux({"capture-pane", "-p", "-t", "t"})); }
  std::vector<std::vector<Shown>> coloured() const { return cells(tmux({"capture-pane", "-p", "-e", "-t", "t"})); }
  std::string line(std::size_t row) const {
    auto all = text();
    return row <= all.size() ? all[row - 1] : std::string();
  }
  // "x,y,visible" of the pane's cursor, counted from 0.
  std::string cursor() const { return tmux({"display", "-p", "-t", "t", "#{cursor_x},#{cursor_y},#{cursor_flag}"}); }
  void signal(int sig) const { kill(pid_, sig); }
  void resize(int columns, int rows) const {
    tmux({"resize-window", "-t", "t", "-x", std::to_string(columns), "-y", std::to_string(rows)});
  }
  fs::path result() const { return dir_ / "result"; }
  int pid() const { return pid_; }

  // Looks again and again (for a slow machine: up to 20 s) until the pane shows it.
  bool waitFor(const std::function<bool()>& shown) const {
    return eventually(shown, std::chrono::seconds(20), std::chrono::milliseconds(20));
  }
  bool waitForLine(std::size_t row, const std::string& want) const {
    return waitFor([&] { return line(row) == want; });
  }
  // The cursor is placed last when a picture is drawn: once it stands where the
  // picture puts it, the whole picture is there.
  bool waitForCursor(const std::string& want) const {
    return waitFor([&] { return cursor() == want; });
  }

 private:
  std::string socket_;
  fs::path socketPath_;
  fs::path dir_;
  int pid_ = 0;
};

const std::string kRow1 =
    "╔═══╗ ☺☻♥♦♣♠ ⌂ αßΓπΣσµτΦΘΩδ∞φε∩ ░▒▓█ │─┼┌┐└┘ √ⁿ²■Çüé ♫☼►◄¶§↑↓→←▲▼";
const std::string kRow25 = "row 25 status" + std::string(66, ' ') + "#";

TEST(NcursesRenderer, DrawsGlyphsColoursAndCursorAndFollowsChanges) {
  ProbeInTmux probe("picture", 80, 25);
  ASSERT_TRUE(probe.waitForLine(1, kRow1)) << probe.line(1);
  EXPECT_TRUE(probe.waitForLine(25, kRow25)) << probe.line(25);
  EXPECT_TRUE(probe.waitForCursor("9,4,1\n")) << probe.cursor();

  struct Expect {
    std::size_t column;
    const char* glyph;
    int fg, bg;
    bool blink;
  };
  auto checkRow2 = [&](const std::vector<Expect>& want) {
    auto row = probe.coloured()[1];
    ASSERT_GE(row.size(), 6u);
    for (const Expect& e : want) {
      const Shown& got = row[e.column - 1];
      EXPECT_EQ(got.glyph, e.glyph) << "column " << e.column;
      EXPECT_EQ(got.fg, e.fg) << "foreground of " << e.glyph;
      EXPECT_EQ(got.bg, e.bg) << "background of " << e.glyph;
      EXPECT_EQ(got.blink, e.blink) << "blink of " << e.glyph;
    }
  };
  // PC blue on red, yellow on blue, blinking red, bright white, black on grey, in the
  // terminal's ANSI numbering.
  checkRow2({{1, "B", 4, 1, false},
             {2, "R", 4, 1, false},
             {3, "Y", 11, 4, false},
             {4, "K", 1, 0, true},
             {5, "W", 15, 0, false},
             {6, "I", 0, 7, false}});

  // One cell changes only its colour, a row gets text, the cursor hides.
  probe.signal(SIGUSR1);
  ASSERT_TRUE(probe.waitForLine(3, "second picture")) << probe.line(3);
  EXPECT_TRUE(probe.waitForCursor("19,6,0\n")) << probe.cursor();
  checkRow2({{1, "B", 2, 0, false}, {2, "R", 4, 1, false}});
  EXPECT_EQ(probe.line(1), kRow1);

  // 40 columns: what stood right of them is gone; a visible block cursor.
  probe.signal(SIGUSR1);
  ASSERT_TRUE(probe.waitForLine(1, "forty")) << probe.line(1);
  EXPECT_TRUE(probe.waitForCursor("5,0,1\n")) << probe.cursor();
  for (std::size_t r = 2; r <= 25; ++r) EXPECT_EQ(probe.line(r), "") << "row " << r;

  probe.signal(SIGTERM);
  ASSERT_TRUE(probe.waitFor([&] { return fs::exists(probe.result()) && fs::file_size(probe.result()) > 0; }));
  std::ifstream result(probe.result());
  std::string verdict;
  std::getline(result, verdict);
  EXPECT_EQ(verdict, "restored");
}

TEST(NcursesRenderer, EightColourTerminalsShowBrightColoursAsBold) {
  ProbeInTmux probe("picture", 80, 25, "xterm");
  ASSERT_TRUE(probe.waitForLine(1, kRow1)) << probe.line(1);
  ASSERT_TRUE(probe.waitForCursor("9,4,1\n")) << probe.cursor();
  auto row = probe.coloured()[1];
  ASSERT_GE(row.size(), 6u);
  struct Expect {
    std::size_t column;
    int fg, bg;
    bool bold;
  };
  const Expect cases[] = {{1, 4, 1, false}, {3, 3, 4, true}, {5, 7, 0, true}, {6, 0, 7, false}};
  for (const Expect& e : cases) {
    const Shown& got = row[e.column - 1];
    EXPECT_EQ(got.fg, e.fg) << "column " << e.column;
    EXPECT_EQ(got.bg, e.bg) << "column " << e.column;
    EXPECT_EQ(got.bold, e.bold) << "column " << e.column;
  }
}

// The first `n` glyphs of a UTF-8 text.
std::string firstGlyphs(const std::string& text, std::size_t n) {
  std::size_t i = 0;
  for (; i < text.size() && n > 0; --n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(0, i);
}

// A terminal smaller than 80x25 shows the part of the picture that holds the cursor,
// row 25 on its last row (first a note, until a key is pressed), and moves the part as
// the cursor goes; once large enough it shows the whole picture at the top left.
TEST(NcursesRenderer, SmallATerminalShowsThePartAroundTheCursor) {
  ProbeInTmux probe("picture", 60, 20);
  ASSERT_TRUE(probe.waitForLine(1, firstGlyphs(kRow1, 60))) << probe.line(1);
  const std::string note = NcursesRenderer::smallTerminalNote(60, 20);
  EXPECT_EQ(note, "corvane: 60x20 shows only part of the 80x25 screen, around the cursor");
  EXPECT_TRUE(probe.waitForLine(20, "corvane: 60x20 shows only part of the 80x25 screen, around")) << probe.line(20);
  EXPECT_TRUE(probe.waitForCursor("9,4,1\n")) << probe.cursor();

  probe.tmux({"send-keys", "-t", "t", "x"});
  EXPECT_TRUE(probe.waitForLine(20, "row 25 status")) << probe.line(20);

  // The cursor at row 23, column 78: rows 5-23 and columns 19-78 are shown. The
  // steps one at a time: signals sent together arrive as one.
  probe.signal(SIGUSR1);
  ASSERT_TRUE(probe.waitForLine(3, "second picture")) << probe.line(3);
  probe.signal(SIGUSR1);
  ASSERT_TRUE(probe.waitForLine(1, "forty")) << probe.line(1);
  probe.signal(SIGUSR1);
  ASSERT_TRUE(probe.waitForLine(19, std::string(51, ' ') + "far corne")) << probe.line(19);
  EXPECT_TRUE(probe.waitForLine(20, "w 25, from its first column on")) << probe.line(20);
  EXPECT_TRUE(probe.waitForCursor("59,18,1\n")) << probe.cursor();
  EXPECT_EQ(probe.line(1), "");  // row 5

  probe.resize(80, 24);  // one row short: the columns all come back, the note stays away
  ASSERT_TRUE(probe.waitForLine(22, std::string(69, ' ') + "far corner")) << probe.line(22);
  EXPECT_TRUE(probe.waitForLine(24, "the status row, row 25, from its first column on")) << probe.line(24);
  EXPECT_EQ(probe.line(1), "");  // row 2

  probe.resize(100, 30);  // larger: the picture stands at the top left
  // Drawn again after the resize: the rows are read from one look at the pane, the
  // first that shows the larger picture whole.
  std::vector<std::string> shown;
  EXPECT_TRUE(probe.waitFor([&] {
    shown = probe.text();
    return shown.size() == 30 && shown[0] == "top row" && shown[24].starts_with("the status row");
  }));
  shown.resize(30);
  EXPECT_EQ(shown[22], std::string(69, ' ') + "far corner");
  EXPECT_EQ(shown[25], "");
  EXPECT_TRUE(probe.waitForCursor("77,22,1\n")) << probe.cursor();
}

// xterm's window operation, which tmux ignores: seen here on a pseudo-terminal of the
// size given. It goes out at the first draw only, and only when the terminal is too
// small, asking for what is missing and keeping what is there.
TEST(NcursesRenderer, AsksATooSmallTerminalOnceToGrow) {
  struct Case {
    unsigned short columns, rows;
    std::string request;  // empty: none
  };
  const Case cases[] = {
      {80, 24, "\x1b[8;25;80t"},
      {60, 20, "\x1b[8;25;80t"},
      {132, 24, "\x1b[8;25;132t"},
      {79, 50, "\x1b[8;50;80t"},
      {80, 25, ""},
  };
  const std::string savedLocale = std::setlocale(LC_CTYPE, nullptr);
  for (const Case& c : cases) {
    int master = -1, slave = -1;
    struct winsize size {};
    size.ws_col = c.columns;
    size.ws_row = c.rows;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::string output;
    auto drain = [&] {
      char buf[4096];
      for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) output.append(buf, static_cast<std::size_t>(n));
    };
    std::FILE* out = fdopen(dup(slave), "w");
    std::FILE* in = fdopen(dup(slave), "r");
    {
      NcursesRenderer renderer(out, in, "xterm");
      Screen screen;
      renderer.draw(screen);
      drain();
      renderer.resized();
      screen.writeText("more");
      renderer.draw(screen);
      drain();
    }
    std::fflush(out);
    output += writtenSoFar(master, slave);  // what is still on its way included
    std::fclose(out);
    std::fclose(in);
    close(slave);
    close(master);
    std::size_t requests = 0;
    for (std::size_t at = 0; (at = output.find("\x1b[8;", at)) != std::string::npos; ++at) ++requests;
    const std::string label = std::to_string(c.columns) + "x" + std::to_string(c.rows);
    if (c.request.empty()) {
      EXPECT_EQ(requests, 0u) << label;
    } else {
      EXPECT_NE(output.find(c.request), std::string::npos) << label;
      EXPECT_EQ(requests, 1u) << label;
    }
  }
  std::setlocale(LC_CTYPE, savedLocale.c_str());
}

// tmux types the keys as a terminal does; the probe shows what it decoded on row 2.
// Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z must be keys: no signal, no flow control.
TEST(NcursesRenderer, KeysTypedIntoTheRealTerminalArriveAsPcKeys) {
  ProbeInTmux probe("keys", 80, 25);
  ASSERT_TRUE(probe.waitForLine(1, "keys:"));
  probe.tmux({"send-keys", "-t", "t", "C-c", "C-s", "C-q", "C-z", "F1", "Up", "C-Left", "Enter", "BSpace", "S-F1",
              "M-x", "Home", "NPage", "F10", "C-End", "BTab", "DC", "a"});
  const std::string want = "b3 b19 b17 b26 s59 s72 s115 b13 b8 s84 s45 s71 s81 s68 s117 s15 s83 b97";
  ASSERT_TRUE(probe.waitForLine(2, want)) << probe.line(2);
  probe.tmux({"send-keys", "-t", "t", "Escape"});  // alone: a key after the pause
  ASSERT_TRUE(probe.waitForLine(2, want + " b27")) << probe.line(2);
  EXPECT_EQ(kill(probe.pid(), 0), 0) << "the probe has gone";
}

}  // namespace
}  // namespace corvane
