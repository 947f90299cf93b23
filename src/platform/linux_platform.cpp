#include "platform/linux_platform.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/line_by_device.h"
#include "platform/linux_clock.h"
#include "platform/linux_file_system.h"
#include "platform/linux_printers.h"
#include "platform/modem/modem_line.h"
#include "platform/ncurses_renderer.h"
#include "platform/terminal_bell.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_session.h"
#include "platform/termios_serial_line.h"

namespace corvane {

namespace {

// While the program is busy the terminal is still brought up to date this often.
constexpr Micros kBusyDrawInterval = 40'000;

// SIGTERM and SIGHUP end the program, SIGWINCH redraws; all three are read from a
// signalfd so that a wait in poll() wakes for them without a race.
int openSignalDescriptor() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGWINCH);
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) throw std::system_error(errno, std::generic_category(), "sigprocmask");
  int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "signalfd");
  return fd;
}

}  // namespace

struct LinuxPlatform::Parts {
  Parts(Idle* i, std::optional<std::string> lockDirectory) : idle(i), device{clock, *idle, std::move(lockDirectory)} {}
  ~Parts() { ::close(signals); }

  Idle* idle;
  LinuxClock clock;
  TerminalSession terminal{STDIN_FILENO};
  NcursesRenderer renderer{stdout, stdin};
  TerminalBell bell{STDOUT_FILENO};
  Speaker speaker{bell, clock, *idle};
  Screen screen;
  TermiosSerialLine device;
  ModemLine modem{clock, *idle};
  LineByDevice line{device, modem};
  TerminalKeyboard keyboard{STDIN_FILENO, clock, bell};
  LinuxPrinters printers{*idle, clock};
  LinuxFileSystem files;
  int signals = openSignalDescriptor();
  std::uint64_t drawnVersion = ~std::uint64_t{0};
  const Screen* drawnScreen = nullptr;
  Micros lastDraw = 0;
  bool terminalGoneTold = false;
};

LinuxPlatform::LinuxPlatform(std::optional<std::string> lockDirectory) {
  parts_ = std::make_unique<Parts>(this, std::move(lockDirectory));
  parts_->terminal.askAltSendsEscape();  // the renderer has accepted the terminal
  // The first picture is the one the program draws before it first waits, not the blank
  // screen a busy start-up would show on its way there.
  parts_->lastDraw = parts_->clock.now();
}

LinuxPlatform::~LinuxPlatform() = default;

void LinuxPlatform::setFlowControl(FlowControl flow) { parts_->device.setFlowControl(flow); }
void LinuxPlatform::setShowsPartInSmallTerminals(bool on) { parts_->renderer.setShowsPart(on); }
SerialLine& LinuxPlatform::line() { return parts_->line; }
Screen& LinuxPlatform::screen() { return parts_->screen; }
Keyboard& LinuxPlatform::keyboard() { return parts_->keyboard; }
Printers& LinuxPlatform::printers() { return parts_->printers; }
Speaker& LinuxPlatform::speaker() { return parts_->speaker; }
Clock& LinuxPlatform::clock() { return parts_->clock; }
FileSystem& LinuxPlatform::files() { return parts_->files; }

// The bell the screen asked for since the last frame rings once, after the picture it
// belongs to: a line full of BELs rings as often as the screen is drawn, no more.
void LinuxPlatform::draw() {
  Parts& p = *parts_;
  p.lastDraw = p.clock.now();
  const Screen& shown = shownScreen();
  if (shown.version() != p.drawnVersion || &shown != p.drawnScreen) {
    runBeforeDraw();
    p.renderer.draw(shown);
    p.drawnVersion = shown.version();
    p.drawnScreen = &shown;
  }
  if (p.screen.takeBell()) p.speaker.beep();
}

void LinuxPlatform::handleSignals() {
  signalfd_siginfo info;
  while (::read(parts_->signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (info.ssi_signo == SIGWINCH) {
      parts_->renderer.resized();
      parts_->drawnVersion = ~std::uint64_t{0};
    } else {
      throw TerminationRequested{static_cast<int>(info.ssi_signo)};
    }
  }
}

std::optional<Key> LinuxPlatform::pollKey() {
  if (parts_->clock.now() - parts_->lastDraw >= kBusyDrawInterval) {
    handleSignals();
    draw();
  }
  std::optional<Key> key = parts_->keyboard.pollKey();
  if (key && parts_->renderer.keyPressed()) parts_->drawnVersion = ~std::uint64_t{0};  // drawn again
  return key;
}

void LinuxPlatform::idle(std::optional<Micros> deadline) {
  Parts& p = *parts_;
  // The terminal has gone (end of input, hang-up): nobody is left to type. Said once,
  // so that the waits of the program's ending (a printer command finishing) still run.
  if (p.keyboard.ended() && !p.terminalGoneTold) {
    p.terminalGoneTold = true;
    throw TerminationRequested{SIGHUP};
  }
  draw();
  pollfd fds[3];
  nfds_t count = 0;
  fds[count++] = {p.signals, POLLIN, 0};
  int keyboardIndex = -1, lineIndex = -1;
  if (p.keyboard.descriptor() >= 0) {
    keyboardIndex = static_cast<int>(count);
    fds[count++] = {p.keyboard.descriptor(), POLLIN, 0};
  }
  if (p.line.descriptor() >= 0 && (p.line.wantsInput() || p.line.wantsOutput())) {
    short events = static_cast<short>((p.line.wantsInput() ? POLLIN : 0) | (p.line.wantsOutput() ? POLLOUT : 0));
    lineIndex = static_cast<int>(count);
    fds[count++] = {p.line.descriptor(), events, 0};
  }
  // The line may have work of its own at a time (bytes due at its speed, a timer).
  const std::optional<Micros> lineDue = p.line.serviceDeadline();
  std::optional<Micros> wake = deadline;
  if (lineDue && (!wake || *lineDue < *wake)) wake = lineDue;
  int timeout = -1;
  if (wake) {
    Micros left = *wake - p.clock.now();
    if (left <= 0) {
      if (lineDue && *lineDue <= p.clock.now()) p.line.service();
      return;
    }
    timeout = static_cast<int>((left + 999) / 1000);
  }
  int ready = ::poll(fds, count, timeout);
  if (lineDue && *lineDue <= p.clock.now()) p.line.service();
  if (ready <= 0) return;  // the deadline, or a signal that the signalfd reports next time
  if (fds[0].revents) handleSignals();
  if (keyboardIndex >= 0 && fds[keyboardIndex].revents) p.keyboard.service();
  if (lineIndex >= 0 && fds[lineIndex].revents) p.line.service();
}

}  // namespace corvane
