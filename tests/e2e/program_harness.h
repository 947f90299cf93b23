// Runs the real program the way a user does: in a terminal (a tmux pane of its own
// tmux server, 80x25), in a fresh directory holding its corvane.def, with its serial
// line on a pseudo-terminal whose master side the test holds.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "eventually.h"
#include "platform/tty_speed_probe.h"

namespace corvane::e2e {

// Generous: a wait normally ends within milliseconds, the limit only stops a hung test.
inline constexpr std::chrono::milliseconds kWaitLimit = kGenerousWait;

// Polls `condition` every 50 ms until it holds or `limit` passes; true if it held.
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds limit = kWaitLimit);

// A directory of its own under the system's temporary directory, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::optional<std::string> readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, std::string_view bytes);

// The labelled settings of corvane.def, in file order.
struct Setting {
  std::string label, value;
};
using Settings = std::vector<Setting>;

// The factory table: 30 entries, or the first 29 for the earlier edition.
Settings factorySettings(int count = 30);
// Factory settings with the line on `device` at 9600 bit/s, no parity, 8 data bits, 1 stop bit.
Settings settingsForDevice(const std::string& device, int count = 30);
void setValue(Settings& settings, std::string_view label, std::string value);
// The file as the program writes it: the marker, a quoted pair per line, the marker, CR LF
// line ends, and the closing 0x1A.
std::string defaultsFileBytes(const Settings& settings);

// A pseudo-terminal pair standing in for the serial line. The test keeps both sides
// open (so the program never sees a hang-up); the program opens the slave by its path.
class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& devicePath() const { return path_; }
  // What the remote side sends.
  void send(std::string_view bytes);
  // Reads what the program sent until `wanted` has arrived (or the limit passed) and
  // returns everything read since the previous call.
  std::string receiveUntil(std::string_view wanted, std::chrono::milliseconds limit = kWaitLimit);
  // Writes `chunk` again and again as fast as the line takes it, dropping what the
  // program sends back (its XOFF and XON included), until `stop` is set; returns the
  // number of bytes written. Meant for a thread of its own.
  size_t flood(std::string_view chunk, const std::atomic<bool>& stop);
  // The line settings as the program left them.
  termios lineSettings() const;
  // Both speeds in bit/s as the kernel holds them (exact speeds such as 450 included).
  testing_support::TtySpeeds lineSpeeds() const;

 private:
  int master_ = -1, slave_ = -1;
  std::string path_;
  std::string pending_;
};

// The 25 rows of the pane, each as Unicode code points, trailing blanks removed.
class PaneScreen {
 public:
  explicit PaneScreen(std::vector<std::u32string> rows) : rows_(std::move(rows)) {}
  // Row 1..25 as UTF-8.
  std::string row(int row) const;
  // `length` cells from (row, column), 1-based, as UTF-8; cells past the text are blanks.
  std::string cells(int row, int column, int length) const;
  bool contains(std::string_view utf8) const;
  // Row number (1-based) of the first row holding `utf8`, or 0.
  int rowWith(std::string_view utf8) const;
  std::string dump() const;

 private:
  std::vector<std::u32string> rows_;
};

// One tmux server (its own socket, in the test's directory) with one 80x25 pane. The pane keeps its last
// picture when its process ends, and the alternate screen is off, so what the program
// leaves on the screen can still be read after it has ended.
class TmuxPane {
 public:
  // `command` is a shell command line run in `directory` with LANG=C.UTF-8, in a pane
  // of `columns` x `rows` (at most 25 rows are read). HOME is a fresh folder of the
  // pane's own (homeFolder(); not yet made) and XDG_CONFIG_HOME is empty.
  TmuxPane(const std::filesystem::path& directory, const std::string& command, int columns = 80,
           int rows = 25);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  PaneScreen screen() const;
  // The pane's text with the terminal's colour sequences in it, as tmux keeps them.
  std::string styledText() const { return tmux({"capture-pane", "-p", "-e", "-t", "e2e"}); }
  // Waits until `condition` holds for the screen; the last screen read is in `last`.
  bool waitForScreen(const std::function<bool(const PaneScreen&)>& condition,
                     std::chrono::milliseconds limit = kWaitLimit);
  bool waitForText(std::string_view utf8, std::chrono::milliseconds limit = kWaitLimit);
  // Waits until the terminal cursor stands at {row, column}, 1-based: it is placed once
  // a picture has been drawn, so a check of it right after a wait for text could come
  // too soon.
  bool waitForCursor(std::pair<int, int> where, std::chrono::milliseconds limit = kWaitLimit);
  const std::optional<PaneScreen>& last() const { return last_; }
  std::string lastDump() const { return last_ ? last_->dump() : std::string("(no screen)"); }

  // Key names as tmux knows them ("Enter", "M-x", "C-c").
  void keys(const std::vector<std::string>& names);
  // Text typed literally.
  void type(std::string_view text);
  // Raw bytes, as the terminal would deliver them.
  void bytes(std::string_view raw);

  // Resizes the terminal (the program gets SIGWINCH).
  void resize(int columns, int rows);
  // Where the terminal cursor stands, 1-based {row, column}.
  std::pair<int, int> cursor() const;
  pid_t panePid() const;
  std::filesystem::path homeFolder() const { return home_.path() / "home"; }
  std::string paneTty() const;
  bool paneDead() const;

 private:
  std::string tmux(const std::vector<std::string>& arguments) const;
  TempDir home_;  // the server's socket and configuration
  std::string socket_;
  pid_t panePid_ = -1;
  std::optional<PaneScreen> last_;
};

// A program started in a fresh directory whose corvane.def puts its line on a
// pseudo-terminal of the test. Members end in reverse order: the tmux server first,
// then the line, then the directory.
struct ProgramOnLine {
  TempDir dir;
  PseudoTerminal line;
  std::optional<TmuxPane> pane;

  // Writes corvane.def (`settings` default to settingsForDevice for the line) and starts
  // `binary` directly in the pane.
  void start(const std::string& binary, std::optional<Settings> settings = std::nullopt,
             int count = 30);
};

inline const std::string kProceed = "===Proceed...";

// corvane started on its line with the settings for it, and ready ("===Proceed..." shown).
class ReadyOnLine : public ::testing::Test {
 protected:
  void SetUp() override {
    run.start(CORVANE_BINARY);
    ASSERT_TRUE(run.pane->waitForText(kProceed)) << run.pane->lastDump();
  }
  TmuxPane& pane() { return *run.pane; }

  ProgramOnLine run;
};

// The first child process of `parent`, if it has one.
std::optional<pid_t> childOf(pid_t parent);
bool processAlive(pid_t pid);
// The process's state as /proc shows it ('R' running, 'S' asleep, 'Z' ended...), if
// the process is there.
std::optional<char> processState(pid_t pid);

}  // namespace corvane::e2e
