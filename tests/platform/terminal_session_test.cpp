#include "platform/terminal_session.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>

#include "pty_pair.h"

namespace corvane {
namespace {

std::string readAvailable(const PtyPair& pty, std::size_t want) {
  std::string got;
  while (got.size() < want && pty.slaveReadable()) {
    char buf[64];
    ssize_t n = read(pty.slave, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// What the session wrote to the terminal, as far as `want` bytes (or until it stops).
std::string written(const PtyPair& pty, std::size_t want) {
  std::string got;
  while (got.size() < want) {
    struct pollfd p {pty.master, POLLIN, 0};
    if (poll(&p, 1, 10'000) != 1) break;
    char buf[64];
    ssize_t n = read(pty.master, buf, std::min(sizeof buf, want - got.size()));
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

const std::string kAltOn = "\x1b[?1036s\x1b[?1036h";
const std::string kAltBack = "\x1b[?1036r";

TEST(TerminalSession, AsksForEscPrefixedAltAndGivesTheSavedModeBack) {
  PtyPair pty;
  {
    TerminalSession session(pty.slave);
    EXPECT_EQ(pty.writtenSoFar(), "") << "the Alt mode before it was asked for";
    session.askAltSendsEscape();
    session.askAltSendsEscape();
    EXPECT_EQ(written(pty, kAltOn.size()), kAltOn);
    session.restore();
    EXPECT_EQ(written(pty, kAltBack.size()), kAltBack) << "asked twice";
  }
  EXPECT_EQ(pty.writtenSoFar(), "") << "restored twice";
}

// A terminal refused before the Alt mode was asked for is sent nothing at all.
TEST(TerminalSession, NeverAskedGivesBackTheModeAlone) {
  PtyPair pty;
  const struct termios before = pty.slaveMode();
  { TerminalSession session(pty.slave); }
  EXPECT_TRUE(sameMode(pty.slaveMode(), before));
  EXPECT_EQ(pty.writtenSoFar(), "");
}

TEST(TerminalSession, ControlKeysArriveAsBytesAndTheModeComesBackExactly) {
  PtyPair pty;
  const struct termios before = pty.slaveMode();
  {
    TerminalSession session(pty.slave);
    struct termios raw = pty.slaveMode();
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    // Interrupt, stop, start, suspend, literal-next and CR reach the program unchanged
    // and at once, without waiting for a line.
    const std::string typed = "\x03\x13\x11\x1a\x16\r";
    pty.type(typed);
    EXPECT_EQ(readAvailable(pty, typed.size()), typed);
  }
  EXPECT_TRUE(sameMode(pty.slaveMode(), before));
}

TEST(TerminalSession, RestoreIsIdempotentAndReachableWithoutTheObject) {
  PtyPair pty;
  const struct termios before = pty.slaveMode();
  TerminalSession session(pty.slave);
  TerminalSession::restoreActive();
  EXPECT_TRUE(sameMode(pty.slaveMode(), before));
  // Someone changes the mode afterwards: a second restore must not undo it.
  struct termios changed = before;
  changed.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(pty.slave, TCSANOW, &changed);
  session.restore();
  TerminalSession::restoreActive();
  EXPECT_TRUE(sameMode(pty.slaveMode(), changed));
}

TEST(TerminalSession, OneActiveSessionAtATime) {
  PtyPair pty;
  {
    TerminalSession session(pty.slave);
    EXPECT_THROW(TerminalSession second(pty.slave), std::logic_error);
  }
  TerminalSession again(pty.slave);  // the first one has ended
  EXPECT_EQ(pty.slaveMode().c_lflag & ICANON, 0u);
}

TEST(TerminalSession, NotATerminalIsRefused) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  EXPECT_THROW(TerminalSession onPipe(pipeFds[0]), std::system_error);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

// A child takes the terminal into raw mode and ends without destroying the session;
// the terminal must be back in its mode all the same.
TEST(TerminalSession, EveryWayOutRestoresTheMode) {
  enum class End { Exit, Abort, Segfault };
  struct Case {
    const char* name;
    End end;
    int signal;  // 0: a normal exit
  };
  const Case cases[] = {
      {"exit() from deep inside", End::Exit, 0},
      {"abort", End::Abort, SIGABRT},
      {"segmentation fault", End::Segfault, SIGSEGV},
  };
  for (const Case& c : cases) {
    PtyPair pty;
    const struct termios before = pty.slaveMode();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      struct rlimit noCore {0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      auto* session = new TerminalSession(pty.slave);  // never destroyed
      session->askAltSendsEscape();
      if (pty.slaveMode().c_lflag & ICANON) _exit(3);
      switch (c.end) {
        case End::Exit:
          std::exit(0);
        case End::Abort:
          std::abort();
        case End::Segfault:
          raise(SIGSEGV);
      }
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.signal == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << ": status " << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name << ": status " << status;
    }
    EXPECT_TRUE(sameMode(pty.slaveMode(), before)) << c.name;
    EXPECT_EQ(written(pty, kAltOn.size() + kAltBack.size()), kAltOn + kAltBack) << c.name;
  }
}

}  // namespace
}  // namespace corvane
