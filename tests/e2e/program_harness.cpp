/*
 * Drives a real program inside a private tmux server and talks to it over a pseudo-terminal. A run
 * writes the settings file into a fresh directory, then starts the pane there; after that the test
 * sends keys or line bytes and polls the captured screen, the line or /proc until a condition
 * holds. Every tmux request is a separate process whose exit status and output are collected, and
 * a failing one becomes an exception. The screen is decoded into code points so that rows and
 * columns can be counted in characters. Teardown order matters: the processes in the pane must be
 * gone before the line they hold is closed.
 */
#include "e2e/program_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "session/edition.h"
#include "settings/defaults_file.h"

extern char** environ;

namespace corvane::e2e {
namespace {

// Reads errno, so it has to be called right after the failing call, before anything else can
// change it.
std::runtime_error failure(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// The environment of this process without the variables that would tie a tmux client
// to a server other than the test's own.
std::vector<std::string> childEnvironment() {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    // The "=" is part of the prefix, so only these two exact names are dropped and not other
    // variables that merely begin with TMUX.
    if (entry.starts_with("TMUX=") || entry.starts_with("TMUX_PANE=")) continue;
    out.emplace_back(entry);
  }
  return out;
}

// `status` is the raw value from waitpid, not the exit code: an exit code of 1 reads as 256 on
// Linux. Callers only compare it with 0, which means a normal exit with code 0.
struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs a program (no shell) and collects its standard output and error.
CommandResult run(const std::vector<std::string>& argv) {
  int pipeFds[2];
  // Close-on-exec keeps the original pipe descriptors out of the child; the copies made by dup2 at
  // 1 and 2 lose the flag and survive the exec.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw failure("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

  std::vector<char*> args;
  // These pointers borrow the strings of `argv`, as those in `envp` borrow from `env`; both
  // vectors must stay unchanged until the spawn call has returned.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env = childEnvironment();
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to go before the read loop, or the pipe would never report its end.
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    // posix_spawnp returns its error code and need not set errno, so the code is copied to where
    // failure() looks for it.
    errno = rc;
    throw failure("spawn " + argv[0]);
  }
  CommandResult result;
  char buffer[4096];
  // Drains the pipe before waiting for the child: one that writes more than the pipe holds would
  // block, and a waitpid placed first would never return.
  for (;;) {
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n > 0) {
      result.output.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipeFds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = status;
  return result;
}

// The lead byte gives the number of continuation bytes, each adding six bits. For E2 86 91, the
// lead leaves 2, then 0x86, then 0x2191, an up arrow. The input is taken as well-formed UTF-8; a
// sequence cut off at the end yields the bits gathered so far.
std::u32string decodeUtf8(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    ++i;
    for (int k = 0; k < extra && i < s.size(); ++k, ++i)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    out.push_back(cp);
  }
  return out;
}

// The reverse of decodeUtf8, choosing the length by the size of the code point: 0x2550 is below
// 0x10000 and becomes the three bytes E2 95 90.
std::string encodeUtf8(std::u32string_view s) {
  std::string out;
  for (char32_t cp : s) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Strips both the newline that ends tmux's answers and the blanks that may pad a screen row;
// leading blanks stay, since they carry column positions.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  // Most conditions here ask tmux, a process each time: not too often.
  return eventually(condition, limit, std::chrono::milliseconds(50));
}

// ---- files

TempDir::TempDir() {
  // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
  // real path afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "corvane-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw failure("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code is used because a destructor must not throw; a directory that
  // cannot be removed is left behind.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Reads to the end of the stream rather than by file size, since files under /proc report a size
// of 0. A file that cannot be opened gives nullopt, which callers use to tell that a process is
// gone; an empty file gives an empty string.
std::optional<std::string> readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// ---- settings

Settings factorySettings(int count) {
  const DefaultsTable table = factoryDefaults(Edition::current());
  Settings all;
  // The table is read from index 1, so entry k is the k-th setting of the file and `count` must
  // not exceed the entries the table holds.
  for (int k = 1; k <= count; ++k) all.push_back({table.labels[k], table.values[k]});
  return all;
}

Settings settingsForDevice(const std::string& device, int count) {
  Settings s = factorySettings(count);
  setValue(s, "Comm. port", device + ":");
  setValue(s, "Baud rate", "9600");
  setValue(s, "Parity", "N");
  setValue(s, "Data bits", "8");
  setValue(s, "Stop bits", "1");
  return s;
}

// Replaces the first entry whose label matches exactly. An unknown label throws, so a misspelled
// one stops the test instead of leaving the factory value in force.
void setValue(Settings& settings, std::string_view label, std::string value) {
  for (auto& s : settings) {
    if (s.label == label) {
      s.value = std::move(value);
      return;
    }
  }
  throw std::invalid_argument("no setting " + std::string(label));
}

std::string defaultsFileBytes(const Settings& settings) {
  std::string out = "\"INITIALIII\"\r\n";
  // Labels and values go in unescaped, so neither may contain a quote. The pair Parity and N
  // becomes "Parity","N" followed by CR LF.
  for (const auto& s : settings) out += "\"" + s.label + "\",\"" + s.value + "\"\r\n";
  out += "\"INITIALIII\"\r\n";
  out += '\x1a';
  return out;
}

// ---- the line

PseudoTerminal::PseudoTerminal() {
  char name[256] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw failure("openpty");
  path_ = name;
  // send, receiveUntil and flood all rely on the master not blocking: a full or empty line has to
  // return at once so that they can poll, give up or check for a stop.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Neither descriptor passes to the tmux processes started later; the program has to open the
  // slave by its path.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PseudoTerminal::~PseudoTerminal() {
  close(master_);
  close(slave_);
}

// Returns only when every byte has been taken. A write may accept just part of the text, so the
// rest is retried after waiting up to 50 ms for room; errors other than a full line or an
// interrupted call throw.
void PseudoTerminal::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      throw failure("write to the line");
    } else {
      pollfd p{master_, POLLOUT, 0};
      poll(&p, 1, 50);
    }
  }
}

std::string PseudoTerminal::receiveUntil(std::string_view wanted, std::chrono::milliseconds limit) {
  waitFor(
      [&] {
        // Takes everything available before searching, and searches all of `pending_`, so a text
        // split over two reads or two polls is still found.
        char buffer[4096];
        for (;;) {
          ssize_t n = read(master_, buffer, sizeof buffer);
          if (n <= 0) break;
          pending_.append(buffer, static_cast<size_t>(n));
        }
        return pending_.find(wanted) != std::string::npos;
      },
      limit);
  std::string out;
  // Emptying `pending_` hands over everything, including bytes that came after `wanted`; the next
  // call will not see them again. The same happens when the limit passes, so the caller has to
  // check the returned text.
  out.swap(pending_);
  return out;
}

size_t PseudoTerminal::flood(std::string_view chunk, const std::atomic<bool>& stop) {
  size_t written = 0, offset = 0;
  char buffer[4096];
  while (!stop) {
    ssize_t n = write(master_, chunk.data() + offset, chunk.size() - offset);
    if (n > 0) {
      written += static_cast<size_t>(n);
      // Continues where a partial write stopped, so the stream stays an unbroken repetition of the
      // chunk: with 10 bytes of which 7 were taken, the next write offers the last 3, and then the
      // offset returns to 0.
      offset = (offset + static_cast<size_t>(n)) % chunk.size();
      continue;
    }
    // Discards the program's output once the line is full; left unread, it could block the program
    // on its own writes and keep it from taking more input.
    while (read(master_, buffer, sizeof buffer) > 0) {
    }
    pollfd p{master_, POLLOUT, 0};
    // The short wait bounds how long a set `stop` can go unnoticed while the line is full.
    poll(&p, 1, 20);
  }
  return written;
}

termios PseudoTerminal::lineSettings() const {
  termios t{};
  if (tcgetattr(slave_, &t) != 0) throw failure("tcgetattr");
  return t;
}

testing_support::TtySpeeds PseudoTerminal::lineSpeeds() const { return testing_support::probeTtySpeeds(slave_); }

// ---- the screen

std::string PaneScreen::row(int row) const {
  // A row outside the screen gives an empty string, the same as a blank row.
  if (row < 1 || row > static_cast<int>(rows_.size())) return {};
  return encodeUtf8(rows_[static_cast<size_t>(row - 1)]);
}

std::string PaneScreen::cells(int row, int column, int length) const {
  std::u32string r;
  if (row >= 1 && row <= static_cast<int>(rows_.size())) r = rows_[static_cast<size_t>(row - 1)];
  std::u32string out;
  for (int c = column; c < column + length; ++c)
    out.push_back(c >= 1 && c <= static_cast<int>(r.size()) ? r[static_cast<size_t>(c - 1)] : U' ');
  return encodeUtf8(out);
}

bool PaneScreen::contains(std::string_view utf8) const { return rowWith(utf8) != 0; }

// Rows are searched one at a time, so text that wraps onto the next row is not found. Because rows
// count from 1, 0 is free to mean "not found", which contains() relies on.
int PaneScreen::rowWith(std::string_view utf8) const {
  std::u32string wanted = decodeUtf8(utf8);
  for (size_t r = 0; r < rows_.size(); ++r)
    if (rows_[r].find(wanted) != std::u32string::npos) return static_cast<int>(r + 1);
  return 0;
}

std::string PaneScreen::dump() const {
  std::string out = "screen:\n";
  for (size_t r = 0; r < rows_.size(); ++r) {
    out += (r < 9 ? " " : "") + std::to_string(r + 1) + "|" + encodeUtf8(rows_[r]) + "\n";
  }
  return out;
}

// ---- tmux

TmuxPane::TmuxPane(const std::filesystem::path& directory, const std::string& command, int columns,
                   int rows) {
  // The server's socket lives in a directory of the pane's own, so it goes away with it
  // and the program's directory holds only what the test puts there.
  socket_ = (home_ / "socket").string();
  // A configuration of our own: no status row (the pane gets all 25 rows), and the
  // program's last picture stays readable after it ended.
  std::filesystem::path config = home_ / "tmux.conf";
  writeFile(config,
            "set -g status off\n"
            "set -g remain-on-exit on\n"
            "set -g remain-on-exit-format ''\n"
            "setw -g alternate-screen off\n");
  CommandResult r = run({"tmux", "-S", socket_, "-f", config.string(), "new-session", "-d", "-s",
                         "e2e", "-x", std::to_string(columns), "-y", std::to_string(rows), "-c",
                         directory.string(), "-e", "LANG=C.UTF-8",
                         // A home of the pane's own: the program's per-user settings
                         // folder never lands in the home of whoever runs the tests.
                         "-e", "HOME=" + (home_ / "home").string(), "-e", "XDG_CONFIG_HOME=", command});
  if (r.status != 0) throw std::runtime_error("tmux new-session failed: " + r.output);
  // The session has to exist before its pane can be asked for; the number is parsed up to the
  // newline that ends tmux's answer.
  panePid_ = static_cast<pid_t>(std::stol(tmux({"display-message", "-p", "-t", "e2e",
                                                "#{pane_pid}"})));
}

TmuxPane::~TmuxPane() {
  // kill-server hangs up the pane; whatever runs in it gets SIGHUP. A process that
  // outlives that is one this test started: end it by its id.
  std::vector<pid_t> started;
  if (panePid_ > 0) {
    started.push_back(panePid_);
    // The child is looked up before the server is killed, because once the parent has ended its
    // /proc entry no longer leads to it.
    if (auto child = childOf(panePid_)) started.push_back(*child);
  }
  // Nothing may escape a destructor, and the wait and SIGKILL below must still run if tmux cannot
  // be started.
  try {
    run({"tmux", "-S", socket_, "kill-server"});
  } catch (...) {
  }
  // Gone before the line is closed: a process still holding the old pseudo-terminal
  // would make the next test's one of the same number look in use.
  for (pid_t pid : started) {
    if (waitFor([&] { return !processAlive(pid); }, std::chrono::milliseconds(5000))) continue;
    kill(pid, SIGKILL);
    // SIGKILL does not take effect by the time kill returns, so the end of the process is awaited
    // here as well.
    waitFor([&] { return !processAlive(pid); }, std::chrono::milliseconds(5000));
  }
}

// `arguments` must not be empty, since its first entry names the command in the error message.
std::string TmuxPane::tmux(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv = {"tmux", "-S", socket_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  CommandResult r = run(argv);
  if (r.status != 0) throw std::runtime_error("tmux " + arguments.front() + " failed: " + r.output);
  return r.output;
}

PaneScreen TmuxPane::screen() const {
  std::string text = tmux({"capture-pane", "-p", "-t", "e2e"});
  std::vector<std::u32string> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line) && rows.size() < 25) rows.push_back(decodeUtf8(trimmed(line)));
  // Fills up to 25 rows, so a status row can be looked up by number even when the capture was
  // shorter.
  rows.resize(25);
  return PaneScreen(std::move(rows));
}

bool TmuxPane::waitForScreen(const std::function<bool(const PaneScreen&)>& condition,
                             std::chrono::milliseconds limit) {
  return waitFor(
      [&] {
        // Stored before the condition is checked, so after a time-out `last_` holds the very
        // screen that failed it and lastDump() shows it.
        last_ = screen();
        return condition(*last_);
      },
      limit);
}

bool TmuxPane::waitForText(std::string_view utf8, std::chrono::milliseconds limit) {
  return waitForScreen([&](const PaneScreen& s) { return s.contains(utf8); }, limit);
}

// Asks only for the cursor and leaves `last_` as it was, so a dump after a failure here shows an
// earlier screen.
bool TmuxPane::waitForCursor(std::pair<int, int> where, std::chrono::milliseconds limit) {
  return waitFor([&] { return cursor() == where; }, limit);
}

void TmuxPane::keys(const std::vector<std::string>& names) {
  std::vector<std::string> args = {"send-keys", "-t", "e2e"};
  args.insert(args.end(), names.begin(), names.end());
  tmux(args);
}

// With -l tmux does not look up key names: "Enter" arrives as five letters, whereas keys() would
// press the key.
void TmuxPane::type(std::string_view text) { tmux({"send-keys", "-t", "e2e", "-l", std::string(text)}); }

void TmuxPane::bytes(std::string_view raw) {
  std::vector<std::string> args = {"send-keys", "-t", "e2e", "-H"};
  // The loop variable is unsigned so that a byte such as 0xD5 prints as "d5"; a negative char
  // would be widened to eight digits and not fit the buffer.
  for (unsigned char b : raw) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", b);
    args.emplace_back(hex);
  }
  tmux(args);
}

void TmuxPane::resize(int columns, int rows) {
  tmux({"resize-window", "-t", "e2e", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::pair<int, int> TmuxPane::cursor() const {
  std::istringstream in(tmux({"display-message", "-p", "-t", "e2e", "#{cursor_y} #{cursor_x}"}));
  int y = -1, x = -1;
  in >> y >> x;
  // tmux counts from 0 and the tests from 1: an answer of "0 79" becomes row 1, column 80.
  return {y + 1, x + 1};
}

pid_t TmuxPane::panePid() const { return panePid_; }

std::string TmuxPane::paneTty() const {
  return trimmed(tmux({"display-message", "-p", "-t", "e2e", "#{pane_tty}"}));
}

// Can answer 1 only because the configuration sets remain-on-exit; otherwise the pane would vanish
// with its process and the query would throw.
bool TmuxPane::paneDead() const {
  return trimmed(tmux({"display-message", "-p", "-t", "e2e", "#{pane_dead}"})) == "1";
}

void ProgramOnLine::start(const std::string& binary, std::optional<Settings> settings, int count) {
  // `count` matters only here; settings passed in are written as they are, and the caller must
  // have pointed them at this line.
  if (!settings) settings = settingsForDevice(line.devicePath(), count);
  writeFile(dir / "corvane.def", defaultsFileBytes(*settings));
  // The settings file is in place before the program starts. "exec" makes the program replace the
  // pane's shell, so panePid() is the program itself and childOf(panePid()) a process it started.
  pane.emplace(dir.path(), "exec " + binary);
}

// The kernel lists children per thread, and this reads the list of the main thread only. An ended
// process and one without children both give nullopt.
std::optional<pid_t> childOf(pid_t parent) {
  std::string path = "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
  auto text = readFile(path);
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  long pid = 0;
  if (in >> pid) return static_cast<pid_t>(pid);
  return std::nullopt;
}

bool processAlive(pid_t pid) {
  // A zombie counts as ended: it is only waiting for its parent to collect it.
  auto stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return false;
  // The process name stands in parentheses and may itself contain one, hence the search from the
  // end. In "412 (sh) S 1" the last one is at index 7 and the state at index 9. Text without a
  // readable state counts as alive.
  size_t close = stat->rfind(')');
  return close == std::string::npos || close + 2 >= stat->size() || (*stat)[close + 2] != 'Z';
}

// Parses like processAlive, but reports a zombie as 'Z' and gives nullopt when no state can be
// read.
std::optional<char> processState(pid_t pid) {
  auto stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return std::nullopt;
  size_t close = stat->rfind(')');
  if (close == std::string::npos || close + 2 >= stat->size()) return std::nullopt;
  return (*stat)[close + 2];
}

}  // namespace corvane::e2e
