// However corvane ends, the terminal it ran in is left as it found it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>

#include "e2e/program_harness.h"

namespace corvane::e2e {
namespace {

struct Ending {
  std::string name;
  // Ends the running program `pid` shown in `pane`.
  std::function<void(TmuxPane& pane, pid_t pid)> end;
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

void answerExit(TmuxPane& pane, const std::string& answer) {
  pane.keys({"M-x"});
  ASSERT_TRUE(pane.waitForText("Do you want to do this (y/n)?")) << pane.lastDump();
  pane.type(answer);
}

class ProgramEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(ProgramEnding, RestoresTheTerminal) {
  TempDir dir;
  PseudoTerminal line;
  writeFile(dir / "corvane.def", defaultsFileBytes(settingsForDevice(line.devicePath())));
  TmuxPane pane(dir.path(), "exec bash --norc --noprofile");
  ASSERT_TRUE(pane.waitForScreen([](const PaneScreen& s) { return !s.row(1).empty(); }))
      << "no shell prompt\n" << pane.lastDump();

  // The shell records the terminal's settings before and after the program; "after" is
  // renamed into place only once it is complete.
  pane.type(std::string("stty -g > before; ") + CORVANE_BINARY +
            "; stty -g > after.tmp; mv after.tmp after");
  pane.keys({"Enter"});
  ASSERT_TRUE(pane.waitForText("===Proceed...")) << pane.lastDump();
  std::optional<pid_t> program;
  ASSERT_TRUE(waitFor([&] { return (program = childOf(pane.panePid())).has_value(); }));

  {
    // While it runs the terminal is raw: every key, Ctrl-C and Ctrl-S included, is the
    // program's.
    int tty = open(pane.paneTty().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(tty, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(tty, &t), 0);
    close(tty);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | ICRNL), 0u);
  }

  GetParam().end(pane, *program);

  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(dir / "after"); }))
      << "the program did not end\n" << pane.screen().dump();
  EXPECT_FALSE(processAlive(*program));
  auto before = readFile(dir / "before");
  auto after = readFile(dir / "after");
  ASSERT_TRUE(before && after);
  ASSERT_FALSE(before->empty());
  EXPECT_EQ(*after, *before);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ProgramEnding,
    ::testing::Values(Ending{"AltXy", [](TmuxPane& p, pid_t) { answerExit(p, "y"); }},
                      Ending{"AltXY", [](TmuxPane& p, pid_t) { answerExit(p, "Y"); }},
                      Ending{"SIGTERM", [](TmuxPane&, pid_t pid) { kill(pid, SIGTERM); }},
                      Ending{"SIGHUP", [](TmuxPane&, pid_t pid) { kill(pid, SIGHUP); }},
                      // A signal also ends a command that waits for a key.
                      Ending{"SIGTERMAtTheExitQuestion",
                             [](TmuxPane& p, pid_t pid) {
                               p.keys({"M-x"});
                               ASSERT_TRUE(p.waitForText("Do you want to do this (y/n)?"))
                                   << p.lastDump();
                               kill(pid, SIGTERM);
                             }}),
    [](const ::testing::TestParamInfo<Ending>& param) { return param.param.name; });

}  // namespace
}  // namespace corvane::e2e
