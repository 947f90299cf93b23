// What comes down the line, or does not go out on it, never takes the user's terminal:
// the program ends on SIGTERM while its output is stuck on a line nobody reads, and
// remote bytes meant for a terminal (titles, the clipboard, DCS strings, mode changes)
// never reach the terminal the program runs in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "e2e/program_harness.h"

namespace corvane::e2e {
namespace {

using namespace std::chrono_literals;

// A line whose far end is never read: what the program sends piles up until the line
// takes no more. Both sides stay open, so the program sees no hang-up.
class UnreadLine {
 public:
  UnreadLine() {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    path_ = name;
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
  }
  ~UnreadLine() {
    close(master_);
    close(slave_);
  }
  const std::string& devicePath() const { return path_; }
  // Bytes the program has sent that wait to be read.
  int waiting() const {
    int n = 0;
    return ioctl(master_, FIONREAD, &n) == 0 ? n : -1;
  }
  // The line takes more output: the terminal layer behind it still has room.
  bool takesOutput() const {
    pollfd p{slave_, POLLOUT, 0};
    return poll(&p, 1, 0) == 1;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::string path_;
};

// The program's output stalls on the line (it waits up to 10 seconds for the line to
// take it); SIGTERM then ends it at once, with the terminal as it was.
TEST(StalledLine, SigtermEndsTheProgramWithinASecondAndRestoresTheTerminal) {
  TempDir dir;
  UnreadLine line;
  writeFile(dir / "corvane.def", defaultsFileBytes(settingsForDevice(line.devicePath())));
  TmuxPane pane(dir.path(), "exec bash --norc --noprofile");
  ASSERT_TRUE(pane.waitForScreen([](const PaneScreen& s) { return !s.row(1).empty(); }))
      << "no shell prompt\n" << pane.lastDump();
  pane.type(std::string("stty -g > before; ") + CORVANE_BINARY + "; stty -g > after.tmp; mv after.tmp after");
  pane.keys({"Enter"});
  ASSERT_TRUE(pane.waitForText("===Proceed...")) << pane.lastDump();
  std::optional<pid_t> program;
  ASSERT_TRUE(waitFor([&] { return (program = childOf(pane.panePid())).has_value(); }));

  // Typed text goes out on the line: far more of it than the line, the terminal layer
  // behind it (64 KiB) and the program's own queue hold together, so the program is
  // left waiting for the line to take its output. That wait began after the line was
  // last seen taking output.
  auto lastSeenTaking = std::chrono::steady_clock::now();
  const auto lineFull = [&] {
    const auto now = std::chrono::steady_clock::now();
    const bool full = line.waiting() >= 4095 && !line.takesOutput();
    if (!full) lastSeenTaking = now;
    return full;
  };
  const std::string burst(4000, 'x');
  for (int i = 0; i < 60; ++i) {
    lineFull();
    pane.type(burst);
  }
  // Full, with the program asleep: it has more to send than the line takes, so it
  // sleeps in its wait for the line.
  ASSERT_TRUE(waitFor([&] { return lineFull() && processState(*program) == 'S'; }))
      << line.waiting() << " bytes on the line, " << (line.takesOutput() ? "taking more" : "full");
  ASSERT_TRUE(processAlive(*program));
  // Well inside the 10 seconds the program waits for the line before it gives up.
  ASSERT_LT(std::chrono::steady_clock::now() - lastSeenTaking, 7s)
      << "too long since the line filled to be sure the program still waits for it";

  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(*program, SIGTERM), 0);
  ASSERT_TRUE(waitFor([&] { return !processAlive(*program); }, 5000ms)) << pane.screen().dump();
  const auto took = std::chrono::steady_clock::now() - sent;
  EXPECT_LT(took, 1000ms) << "SIGTERM took "
                          << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";

  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(dir / "after"); })) << pane.screen().dump();
  auto before = readFile(dir / "before");
  auto after = readFile(dir / "after");
  ASSERT_TRUE(before && after);
  ASSERT_FALSE(before->empty());
  EXPECT_EQ(*after, *before);
}

// A tmux server of the test's own that would let a program set the pane title, the
// window name and the paste buffers (OSC 52) and pass DCS strings through, so that any
// such sequence reaching the terminal shows.
class PermissiveTmux {
 public:
  PermissiveTmux(const std::filesystem::path& directory, const std::string& command) {
    socket_ = (home_ / "socket").string();
    writeFile(home_ / "tmux.conf",
              "set -g status off\n"
              "set -g remain-on-exit on\n"
              "set -g set-clipboard on\n"
              "set -g allow-passthrough on\n"
              "setw -g allow-rename on\n"
              "setw -g automatic-rename off\n");
    run("-f " + quoted((home_ / "tmux.conf").string()) + " new-session -d -s e2e -x 80 -y 25 -n start -c " +
        quoted(directory.string()) + " -e LANG=C.UTF-8 " + quoted(command));
  }
  ~PermissiveTmux() {
    std::string pid = run("display-message -p -t e2e '#{pane_pid}'");
    run("kill-server");
    if (!pid.empty()) {
      pid_t p = static_cast<pid_t>(std::stol(pid));
      if (!waitFor([&] { return !processAlive(p); }, 5000ms)) kill(p, SIGKILL);
    }
  }

  // A tmux command line (already quoted) against this server; its output, trimmed.
  std::string run(const std::string& arguments) {
    std::string command = "env -u TMUX -u TMUX_PANE tmux -S " + quoted(socket_) + " " + arguments + " 2>&1";
    FILE* out = popen(command.c_str(), "r");
    if (!out) return {};
    std::string text;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
    pclose(out);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }
  std::string screen() { return run("capture-pane -p -t e2e"); }

  static std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }

 private:
  TempDir home_;
  std::string socket_;
};

// What the outer terminal would let a remote program change: title and name, the paste
// buffers, and every mode tmux keeps for the pane.
std::map<std::string, std::string> terminalState(PermissiveTmux& tmux) {
  const char* formats[] = {"pane_title",         "window_name",         "alternate_on",       "cursor_flag",
                           "insert_flag",        "keypad_cursor_flag",  "keypad_flag",        "wrap_flag",
                           "origin_flag",        "mouse_any_flag",      "mouse_standard_flag", "mouse_button_flag",
                           "mouse_all_flag",     "mouse_sgr_flag",      "mouse_utf8_flag",    "pane_in_mode",
                           "scroll_region_upper", "scroll_region_lower", "pane_width",         "pane_height"};
  std::map<std::string, std::string> state;
  for (const char* f : formats) state[f] = tmux.run(std::string("display-message -p -t e2e '#{") + f + "}'");
  state["buffers"] = tmux.run("list-buffers");
  return state;
}

class RemoteBytes : public ::testing::TestWithParam<const char*> {};

TEST_P(RemoteBytes, NeverReachTheUsersTerminal) {
  TempDir dir;
  PseudoTerminal line;
  Settings settings = settingsForDevice(line.devicePath());
  setValue(settings, "Term. type", GetParam());
  writeFile(dir / "corvane.def", defaultsFileBytes(settings));
  PermissiveTmux tmux(dir.path(), std::string("exec ") + CORVANE_BINARY);
  ASSERT_TRUE(waitFor([&] { return tmux.screen().find("===Proceed...") != std::string::npos; })) << tmux.screen();

  // The program is running: what it set up for itself is the state to keep.
  line.send("ready\r\n");
  ASSERT_TRUE(waitFor([&] { return tmux.screen().find("ready") != std::string::npos; })) << tmux.screen();
  const auto before = terminalState(tmux);
  ASSERT_EQ(before.at("buffers"), "");

  const std::string ESC = "\x1b", ST = "\x1b\\", BEL = "\x07";
  const std::vector<std::string> hostile = {
      ESC + "]0;remote title" + BEL, ESC + "]2;remote title" + ST, ESC + "kremote name" + ST,
      ESC + "]52;c;" + "cmVtb3RlIGNsaXA=" + BEL,                // "remote clip" to the clipboard
      ESC + "]52;p;" + "cmVtb3RlIGNsaXA=" + ST,
      ESC + "Ptmux;" + ESC + ESC + "]2;passed through" + BEL + ST,  // tmux passthrough
      ESC + "P$qm" + ST,                                         // DECRQSS: the terminal would answer
      ESC + "P1$r0m" + ST, ESC + "_application" + ST, ESC + "^privacy" + ST,
      ESC + "[?1049h", ESC + "[?1000h", ESC + "[?1002h", ESC + "[?1003h", ESC + "[?1006h", ESC + "[?1005h",
      ESC + "[?25l", ESC + "[4h", ESC + "[?7l", ESC + "[?1h", ESC + "=", ESC + "[?6h", ESC + "[5;10r",
      ESC + "[?2004h", ESC + "[8;10;40t", ESC + "[21t", ESC + "[>4;2m", ESC + "c",
      // The 8-bit forms of OSC, DCS and CSI.
      "\x9d" "0;eight-bit title" + BEL, "\x90" "$qm" "\x9c", "\x9b" "?1049h",
  };
  for (const std::string& sequence : hostile) line.send(sequence + "|");
  line.send("\r\nall sent\r\n");
  ASSERT_TRUE(waitFor([&] { return tmux.screen().find("all sent") != std::string::npos; })) << tmux.screen();
  // A key typed now reaches the program after anything the outer terminal answered to
  // what it was shown before "all sent": typed keys go down the line, so what came
  // down it before the marker is everything the terminal answered.
  const std::string marker = "end-of-answers";
  tmux.run("send-keys -t e2e -l " + PermissiveTmux::quoted(marker));
  const std::string answered = line.receiveUntil(marker);
  ASSERT_NE(answered.find(marker), std::string::npos) << "the marker never came: " << answered;

  const auto after = terminalState(tmux);
  for (const auto& [what, value] : before) EXPECT_EQ(after.at(what), value) << what;
  // Nor did the outer terminal answer anything down the line as typed keys.
  EXPECT_EQ(answered.find("$r"), std::string::npos) << answered;
}

INSTANTIATE_TEST_SUITE_P(TerminalTypes, RemoteBytes, ::testing::Values("TTY", "ANSI", "VT52"));

}  // namespace
}  // namespace corvane::e2e
