// Full-screen programs on the far side of the line, given corvane's own terminfo entry
// (`corvane --terminfo`, compiled with tic into a directory of the test's), draw on
// corvane's screen what they draw in a plain tmux pane of 80x24 given the same entry.
// The far side is socat: a pseudo-terminal for corvane's line, and another one on which
// the program runs. The same keys go to both panes; after each step rows 1-24 of the
// two panes must come to hold the same text.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_harness.h"

extern char** environ;

namespace corvane::e2e {
namespace {

using Rows = std::vector<std::string>;

// A program this test starts and ends by its id.
class Started {
 public:
  explicit Started(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int failed = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start " + args[0]);
  }
  ~Started() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// The VT100 line-drawing letters as tmux keeps them (the letter, in the alternate
// character set), and the box characters they stand for.
std::string lineDrawing(char letter) {
  switch (letter) {
    case 'j': return "\u2518";
    case 'k': return "\u2510";
    case 'l': return "\u250c";
    case 'm': return "\u2514";
    case 'n': return "\u253c";
    case 'q': return "\u2500";
    case 't': return "\u251c";
    case 'u': return "\u2524";
    case 'v': return "\u2534";
    case 'w': return "\u252c";
    case 'x': return "\u2502";
    default: return std::string(1, letter);
  }
}

std::string trimmedRight(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Rows 1-24 of a plain pane, from its text with the terminal's sequences in it: SO and
// SI switch to the line-drawing set and back, other sequences are left out.
Rows plainRows(const TmuxPane& pane) {
  std::istringstream lines(pane.styledText());
  Rows rows;
  bool drawing = false;
  for (std::string line; rows.size() < 24 && std::getline(lines, line);) {
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '\x0e' || c == '\x0f') {
        drawing = c == '\x0e';
      } else if (c == '\x1b') {
        if (i + 1 < line.size() && line[i + 1] == '[') {
          i += 2;
          while (i < line.size() && !(line[i] >= 0x40 && line[i] <= 0x7e)) ++i;
        } else {
          ++i;
        }
      } else {
        text += drawing ? lineDrawing(c) : std::string(1, c);
      }
    }
    rows.push_back(trimmedRight(text));
  }
  rows.resize(24);
  return rows;
}

Rows corvaneRows(const TmuxPane& pane) {
  const PaneScreen screen = pane.screen();
  Rows rows;
  for (int r = 1; r <= 24; ++r) rows.push_back(screen.row(r));
  return rows;
}

// For a program whose figures change from one moment to the next (top): every run of
// digits and points is one '#', and blanks are left out, so two rows are the same when
// their words and signs are.
std::string figuresMasked(const std::string& row) {
  std::string out;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const char c = row[i];
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      if (out.empty() || out.back() != '#') out += '#';
    } else if (c != ' ') {
      out += c;
    }
  }
  return out;
}

bool contains(const Rows& rows, const std::string& text) {
  for (const auto& row : rows)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

std::string dump(const Rows& rows) {
  std::string out;
  for (std::size_t r = 0; r < rows.size(); ++r) out += std::to_string(r + 1) + "|" + rows[r] + "\n";
  return out;
}

struct Step {
  std::vector<std::string> keys;  // tmux key names, sent to both panes
  std::string shown;              // text both panes show once the keys have taken effect
  std::string gone = {};          // text neither pane shows any more
};

struct FarSideCase {
  const char* name;
  const char* termType;     // corvane's "Term. type"
  const char* entry;        // TERM on the far side of corvane's line
  const char* plainEntry;   // TERM in the plain pane
  std::string command;      // run on the far side; FILE is the test's text file, PID a sleeping process
  std::vector<Step> steps;
  bool figuresVary = false;  // compare the rows with their figures masked
};

void PrintTo(const FarSideCase& c, std::ostream* os) { *os << c.name; }

// 59 lines, every twelfth one empty, the others up to 129 characters long: most wrap.
std::string textFile() {
  std::string text;
  for (int i = 1; i < 60; ++i) {
    text += "line " + std::to_string(i);
    for (int k = 0; k < i % 12; ++k) text += k == 0 ? " abcdefghij" : "abcdefghij";
    text += "\n";
  }
  return text;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
  return text;
}

class FarSide : public ::testing::TestWithParam<FarSideCase> {};

TEST_P(FarSide, DrawsOnCorvaneAsInAPlainPane) {
  const FarSideCase& c = GetParam();
  TempDir dir;
  const std::filesystem::path terminfo = dir / "terminfo";
  ASSERT_EQ(std::system((std::string(CORVANE_BINARY) + " --terminfo > " + (dir / "corvane.terminfo").string() +
                         " && tic -x -o " + terminfo.string() + " " + (dir / "corvane.terminfo").string())
                            .c_str()),
            0);
  writeFile(dir / "text.txt", textFile());
  std::filesystem::create_directory(dir / "far-home");
  Started sleeper({"sleep", "600"});

  // The far side waits for a line typed on its terminal before it starts the program,
  // so that nothing is drawn before corvane has opened its end.
  auto farScript = [&](const std::string& entry) {
    const std::filesystem::path script = dir / ("far-" + entry + ".sh");
    std::string command = replaced(c.command, "FILE", (dir / "text.txt").string());
    command = replaced(command, "PID", std::to_string(sleeper.pid()));
    writeFile(script, "#!/bin/sh\n"
                      "export TERM=" + entry + " TERMINFO=" + terminfo.string() + " HOME=" + (dir / "far-home").string() +
                          " LANG=C LESSHISTFILE=-\n"
                      "stty rows 24 cols 80\n"
                      "read -r line\n"
                      "tput clear\n"
                      "exec " + command + "\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script.string();
  };
  const std::filesystem::path link = dir / "line";
  Started socat({"socat", "PTY,link=" + link.string() + ",raw,echo=0",
                 "EXEC:" + farScript(c.entry) + ",pty,setsid,ctty,stderr,sane"});
  ASSERT_TRUE(waitFor([&] { return std::filesystem::is_symlink(link); })) << "socat made no line";

  Settings settings = settingsForDevice(std::filesystem::read_symlink(link).string());
  setValue(settings, "Term. type", c.termType);
  writeFile(dir / "corvane.def", defaultsFileBytes(settings));
  TmuxPane corvane(dir.path(), std::string("exec ") + CORVANE_BINARY);
  ASSERT_TRUE(corvane.waitForText(kProceed)) << corvane.lastDump();
  TmuxPane plain(dir.path(), "exec " + farScript(c.plainEntry), 80, 24);

  corvane.keys({"Enter"});  // the far side starts the program
  plain.keys({"Enter"});
  for (const Step& step : c.steps) {
    if (!step.keys.empty()) {
      corvane.keys(step.keys);
      plain.keys(step.keys);
    }
    Rows onCorvane, inPlain;
    const bool same = waitFor([&] {
      onCorvane = corvaneRows(corvane);
      inPlain = plainRows(plain);
      if (!contains(inPlain, step.shown) || (!step.gone.empty() && contains(inPlain, step.gone))) return false;
      if (!c.figuresVary) return onCorvane == inPlain;
      for (std::size_t r = 0; r < inPlain.size(); ++r)
        if (figuresMasked(onCorvane[r]) != figuresMasked(inPlain[r])) return false;
      return true;
    });
    std::string keys;
    for (const auto& k : step.keys) keys += k + " ";
    ASSERT_TRUE(same) << "after " << keys << "(waiting for '" << step.shown << "')\ncorvane:\n"
                      << dump(onCorvane) << "plain pane:\n" << dump(inPlain);
  }
}

// `first`, then `key` `count` times.
std::vector<std::string> keysThen(std::vector<std::string> first, int count, const std::string& key) {
  first.insert(first.end(), static_cast<std::size_t>(count), key);
  return first;
}

const std::vector<Step> kLessSteps = {
    {{}, "line 19 abcdefghij"},
    {{"Space"}, "line 35 abcdefghij", "line 19 abcdefghij"},
    {{"k", "k", "k"}, "line 17 abcdefghij", "line 35 abcdefghij"},
    {{"G"}, "(END)"},
    {{"g"}, "line 1 abcdefghij", "(END)"},
};

const std::vector<Step> kViSteps = {
    {{}, "text.txt\" 59L"},
    {{"3", "0", "j"}, "line 38 abcdefghij"},
    {{"d", "d", "o", "inserted text", "Escape"}, "inserted text", "-- INSERT --"},
    {{"C-b"}, "line 9 abcdefghij", "inserted text"},
    {{"G"}, "line 59 abcdefghij"},
    {keysThen({}, 20, "Up"), "line 39 abcdefghij"},
};

INSTANTIATE_TEST_SUITE_P(
    Programs, FarSide,
    ::testing::Values(
        FarSideCase{"AnsiLess", "ANSI", "corvane-ansi", "corvane-ansi", "less FILE", kLessSteps},
        FarSideCase{"AnsiVi", "ANSI", "corvane-ansi", "corvane-ansi", "vi -u NONE -i NONE -n -N FILE", kViSteps},
        FarSideCase{"AnsiTop", "ANSI", "corvane-ansi", "corvane-ansi", "top -d 100 -p PID",
                    {{{}, "PID USER"},
                     {{"l"}, "Tasks:", "top -"},
                     {{"c"}, "sleep 600"}},
                    true},
        FarSideCase{"AnsiBashReadline", "ANSI", "corvane-ansi", "corvane-ansi",
                    // bash sends no keypad string: `tput init` selects the ANSI arrow keys.
                    "sh -c 'tput init; exec bash --norc --noprofile -i'",
                    {{{}, "bash-"},
                     {{"PS1='$ '", "Enter"}, "PS1='$ '"},
                     {{"echo " + std::string(100, '7') + " and more text"}, "and more text"},
                     {keysThen({}, 30, "Left"), "and more text"},
                     {{"INSERTED"}, "INSERTED"},
                     {{"C-a", "X"}, "$ Xecho"},
                     {{"C-h"}, "$ echo", "Xecho"},
                     {keysThen({"C-e"}, 40, "C-h"), "$ echo", "more"},
                     {{"Enter"}, std::string(80, '7')},
                     {{"C-l"}, "$", "echo"},
                     {{"Up"}, "$ echo 777"}}},
        FarSideCase{"AnsiDialog", "ANSI", "corvane-ansi", "corvane-ansi",
                    "dialog --menu 'Pick one' 12 40 4 1 first 2 second 3 third 4 fourth 5 fifth 6 sixth",
                    {{{}, "Pick one"},
                     {{"Down", "Down", "Down", "Down", "Down"}, "sixth", "first"},
                     {{"Up", "Up", "Up", "Up", "Up"}, "first", "sixth"}}},
        // tmux has no VT52 emulation: the plain pane runs the same program with the ANSI
        // entry, and what it shows is the same text.
        FarSideCase{"Vt52Less", "VT52", "corvane-vt52", "corvane-ansi", "less FILE", kLessSteps},
        FarSideCase{"Vt52Vi", "VT52", "corvane-vt52", "corvane-ansi", "vi -u NONE -i NONE -n -N FILE", kViSteps}),
    [](const ::testing::TestParamInfo<FarSideCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace corvane::e2e
