// Runs the terminal side of the program on its own terminal, for the tests that drive
// it inside tmux: the raw session, the renderer, the keyboard. It draws a known
// picture (argument "picture"; SIGUSR1 moves it on a step) or logs the keys it gets
// (argument "keys"). SIGWINCH is a resize; SIGTERM or SIGHUP ends it, after which it
// writes to the file named by the second argument whether the terminal's mode came
// back as it was.
#include <poll.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/linux_clock.h"
#include "platform/ncurses_renderer.h"
#include "platform/screen.h"
#include "platform/terminal_bell.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_session.h"

namespace corvane {
namespace {

void write(Screen& s, int row, int column, int fg, int bg, const Bytes& text) {
  s.moveCursor(row, column);
  s.setColours(fg, bg);
  s.writeText(text);
}

void picture(Screen& s, int step) {
  switch (step) {
    case 0:
      write(s, 25, 1, 7, 0, "row 25 status");
      write(s, 25, 80, 7, 0, "#");  // the last cell; the model scrolls rows 1-24, still blank
      write(s, 1, 1, 7, 0,
            "\xC9\xCD\xCD\xCD\xBB \x01\x02\x03\x04\x05\x06 \x7F "
            "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF "
            "\xB0\xB1\xB2\xDB \xB3\xC4\xC5\xDA\xBF\xC0\xD9 \xFB\xFC\xFD\xFE\x80\x81\x82 "
            "\x0E\x0F\x10\x11\x14\x15\x18\x19\x1A\x1B\x1E\x1F");
      write(s, 2, 1, 1, 4, "BR");
      write(s, 2, 3, 14, 1, "Y");
      write(s, 2, 4, 20, 0, "K");
      write(s, 2, 5, 15, 0, "W");
      write(s, 2, 6, 0, 7, "I");
      s.setColours(7, 0);
      s.setCursorShape(7, 7);
      s.moveCursor(5, 10, true);
      break;
    case 1:
      write(s, 2, 1, 2, 0, "B");  // the same character, another colour
      write(s, 3, 1, 7, 0, "second picture");
      s.moveCursor(7, 20, false);
      break;
    case 2:
      s.setTextMode(40);
      write(s, 1, 1, 7, 0, "forty");
      s.setCursorShape(1, 7);
      s.moveCursor(1, 6, true);
      break;
    case 3:
      s.setTextMode(80);
      write(s, 1, 1, 7, 0, "top row");
      write(s, 23, 70, 7, 0, "far corner");
      write(s, 25, 1, 7, 0, "the status row, row 25, from its first column on");
      s.moveCursor(23, 78, true);
      break;
    default:
      break;
  }
}

void logKey(Screen& s, Bytes& log, Key key) {
  log += (key.extended ? "s" : "b") + std::to_string(key.code) + " ";
  if (log.size() > 79) log.erase(0, log.size() - 79);
  s.clearRegion(2, 1, 2, 80, Colour{7, 0});
  write(s, 2, 1, 7, 0, log);
}

bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

int run(const std::string& scenario, const char* resultFile) {
  termios before{};
  if (tcgetattr(STDIN_FILENO, &before) != 0) return 2;
  sigset_t signals;
  sigemptyset(&signals);
  for (int sig : {SIGWINCH, SIGUSR1, SIGTERM, SIGHUP}) sigaddset(&signals, sig);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  int sfd = signalfd(-1, &signals, 0);
  {
    TerminalSession session(STDIN_FILENO);
    NcursesRenderer renderer(stdout, stdin);
    session.askAltSendsEscape();
    LinuxClock clock;
    TerminalBell bell(STDOUT_FILENO);
    TerminalKeyboard keyboard(STDIN_FILENO, clock, bell);
    Screen screen;
    Bytes log;
    int step = 0;
    if (scenario == "picture") {
      picture(screen, step);
    } else {
      write(screen, 1, 1, 7, 0, "keys:");
    }
    for (bool running = true; running;) {
      renderer.draw(screen);
      pollfd fds[2] = {{sfd, POLLIN, 0}, {keyboard.descriptor(), POLLIN, 0}};
      int timeout = -1;
      if (auto due = keyboard.pendingDeadline()) {
        timeout = static_cast<int>(std::max<Micros>(0, (*due - clock.now() + 999) / 1000));
      }
      poll(fds, 2, timeout);
      if (fds[0].revents & POLLIN) {
        signalfd_siginfo info{};
        if (read(sfd, &info, sizeof info) == sizeof info) {
          if (info.ssi_signo == SIGWINCH) renderer.resized();
          if (info.ssi_signo == SIGUSR1) picture(screen, ++step);
          if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGHUP) running = false;
        }
      }
      if (fds[1].revents) keyboard.service();
      while (auto key = keyboard.pollKey()) {
        renderer.keyPressed();
        if (scenario == "keys") logKey(screen, log, *key);
      }
    }
  }
  termios after{};
  tcgetattr(STDIN_FILENO, &after);
  if (std::FILE* f = std::fopen(resultFile, "w")) {
    std::fputs(sameMode(before, after) ? "restored\n" : "left changed\n", f);
    std::fclose(f);
  }
  return 0;
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: render_probe picture|keys RESULT-FILE\n");
    return 2;
  }
  return corvane::run(argv[1], argv[2]);
}
