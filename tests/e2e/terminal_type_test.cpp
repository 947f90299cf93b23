// A terminal the screen cannot be drawn in is refused with a message, before the
// program writes to it or changes its mode, and before it starts on its files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include "e2e/program_harness.h"

namespace corvane::e2e {
namespace {

struct Outcome {
  int status = -1;
  std::string errors;      // standard error
  std::string toTerminal;  // what reached the terminal
  bool modeKept = false;
};

bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// Runs the program in `directory` on a terminal of its own (a pseudo-terminal whose
// other side this test holds), with TERM set to `term` or unset.
Outcome runOnTerminal(const std::filesystem::path& directory, const std::optional<std::string>& term) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  termios before{};
  tcgetattr(slave, &before);
  int errors[2];
  if (pipe(errors) != 0) throw std::runtime_error("pipe");
  pid_t child = fork();
  if (child == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    close(master);
    close(errors[0]);
    if (chdir(directory.c_str()) != 0) _exit(126);
    if (term) {
      setenv("TERM", term->c_str(), 1);
    } else {
      unsetenv("TERM");
    }
    execl(CORVANE_BINARY, CORVANE_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(errors[1]);
  Outcome out;
  char buffer[4096];
  // Standard error closes when the program ends; one that runs on is stopped.
  fcntl(errors[0], F_SETFL, O_NONBLOCK);
  bool ended = waitFor([&] {
    for (;;) {
      ssize_t n = read(errors[0], buffer, sizeof buffer);
      if (n > 0) {
        out.errors.append(buffer, static_cast<size_t>(n));
      } else {
        return n == 0;
      }
    }
  });
  close(errors[0]);
  if (!ended) {
    kill(child, SIGKILL);
    out.errors += "(still running: stopped)";
  }
  waitpid(child, &out.status, 0);

  termios after{};
  tcgetattr(slave, &after);
  out.modeKept = sameMode(before, after);
  // A marker of our own closes what the program wrote.
  const std::string marker = "END";
  if (write(slave, marker.data(), marker.size()) != static_cast<ssize_t>(marker.size())) {
    throw std::runtime_error("write to the terminal");
  }
  waitFor([&] {
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 0) == 1) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.toTerminal.append(buffer, static_cast<size_t>(n));
    }
    return out.toTerminal.ends_with(marker);
  });
  if (out.toTerminal.ends_with(marker)) out.toTerminal.resize(out.toTerminal.size() - marker.size());
  close(slave);
  close(master);
  return out;
}

TEST(TerminalType, ATerminalThatCannotShowTheScreenIsRefusedUntouched) {
  struct Case {
    std::optional<std::string> term;
    std::string message;
  };
  const Case cases[] = {
      {"dumb",
       "corvane: terminal type dumb cannot place the cursor, which the screen needs: run the program in a "
       "terminal that can (such as xterm), with TERM set to its type\n"},
      {"no-such-terminal", "corvane: unknown terminal type no-such-terminal\n"},
      {std::nullopt, "corvane: unknown terminal type (none): TERM is not set\n"},
  };
  for (const Case& c : cases) {
    const std::string name = c.term.value_or("(unset)");
    TempDir dir;
    Outcome out = runOnTerminal(dir.path(), c.term);
    EXPECT_TRUE(WIFEXITED(out.status) && WEXITSTATUS(out.status) != 0) << name << ": status " << out.status;
    EXPECT_EQ(out.errors, c.message) << name;
    EXPECT_EQ(out.toTerminal, "") << name << ": the program wrote to the terminal";
    EXPECT_TRUE(out.modeKept) << name << ": the terminal's mode changed";
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << name << ": start-up went on";
  }
}

}  // namespace
}  // namespace corvane::e2e
