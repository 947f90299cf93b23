/*
 * Rings the bell on a pseudo-terminal's slave side and checks the bytes that reach the master.
 */
#include "platform/terminal_bell.h"

#include <gtest/gtest.h>

#include "pty_pair.h"

namespace corvane {
namespace {

TEST(TerminalBell, EachRingIsOneBelOnTheTerminal) {
  PtyPair pty;
  TerminalBell bell(pty.slave);
  bell.ring();
  bell.ring();
  std::string got;
  struct pollfd p {pty.master, POLLIN, 0};
  // Both bytes may come in one read or two; ten silent seconds end the wait.
  while (got.size() < 2 && poll(&p, 1, 10'000) == 1) {
    char buf[16];
    ssize_t n = read(pty.master, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, "\a\a");
}

}  // namespace
}  // namespace corvane
