#include "platform/linux_printers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/dos_path.h"
#include "platform/failure.h"
#include "platform/print_width.h"

extern char** environ;

namespace corvane {
namespace {


// How long a command that was sent SIGTERM has to end before it gets SIGKILL.
constexpr Micros kTermGraceMicros = 1'000'000;

std::string errnoText(const std::string& what, int e) { return what + ": " + std::strerror(e); }

// Counts columns and puts the line break in where the width asks for one.
class WidthOutput : public PrinterOutput {
 public:
  explicit WidthOutput(int width) : width_(width) {}
  void printText(ByteView bytes) final {
    Bytes out;
    out.reserve(bytes.size() + 2);
    width_.apply(bytes, out);
    send(out);
  }

 protected:
  virtual void send(ByteView bytes) = 0;

 private:
  PrintWidth width_;
};

class FilePrinter : public WidthOutput {
 public:
  FilePrinter(int fd, std::string path, int width) : WidthOutput(width), fd_(fd), path_(std::move(path)) {}
  ~FilePrinter() override {
    if (fd_ >= 0) ::close(fd_);
  }

  void close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) failWrite(errno);
  }

 protected:
  void send(ByteView bytes) override {
    if (fd_ < 0) fail(ErrorCondition::BadFileNumber, path_ + ": printer is closed");
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t r = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) failWrite(r < 0 ? errno : ENOSPC);
      done += static_cast<std::size_t>(r);
    }
  }

 private:
  [[noreturn]] void failWrite(int e) {
    bool noRoom = e == ENOSPC || e == EDQUOT;
    fail(noRoom ? ErrorCondition::OutOfPaper : ErrorCondition::DeviceIoError, errnoText("printer " + path_, e));
  }

  int fd_;
  std::string path_;
};

// write() with SIGPIPE held off: a SIGPIPE this write raises is taken before the mask is
// put back, one that was pending before is left alone.
ssize_t writeWithoutSigpipe(int fd, const char* data, std::size_t n) {
  sigset_t pipeOnly, saved, pending;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &saved);
  sigpending(&pending);
  bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  ssize_t r = ::write(fd, data, n);
  int e = errno;
  if (r < 0 && e == EPIPE && !wasPending) {
    timespec zero{};
    while (sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  errno = e;
  return r;
}

class PipePrinter : public WidthOutput {
 public:
  PipePrinter(int fd, pid_t pid, std::string command, int width, Idle& idle, const Clock& clock, int timeoutMs,
              int closeTimeoutMs)
      : WidthOutput(width), fd_(fd), pid_(pid), command_(std::move(command)), idle_(idle), clock_(clock),
        timeoutMs_(timeoutMs), closeTimeoutMs_(closeTimeoutMs) {}
  // Waits for nothing: this also runs while the program is being ended, when a wait
  // could only stop it. A command that has not finished yet is left to finish alone.
  ~PipePrinter() override {
    if (fd_ >= 0) {
      ::close(fd_);
      if (failed_) ::kill(-pid_, SIGTERM);
    }
    if (pid_ > 0) ::waitpid(pid_, nullptr, WNOHANG);
  }

  void close() override {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    if (failed_) {
      endCommand();
      return;
    }
    // Left here by the program's end, the command finishes by itself.
    std::optional<int> status = waitForExit(clock_.now() + static_cast<Micros>(closeTimeoutMs_) * 1000);
    if (!status) {
      endCommand();
      fail(ErrorCondition::DeviceTimeout, "printer command \"" + command_ + "\" does not finish");
    }
    pid_ = -1;
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
      fail(ErrorCondition::DeviceIoError, "printer command \"" + command_ + "\" failed");
  }

 protected:
  void send(ByteView bytes) override {
    if (fd_ < 0) fail(ErrorCondition::BadFileNumber, "printer command is closed");
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t r = writeWithoutSigpipe(fd_, bytes.data() + done, bytes.size() - done);
      if (r >= 0) {
        done += static_cast<std::size_t>(r);
        continue;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN) failWith(ErrorCondition::DeviceIoError, errnoText("printer command \"" + command_ + "\"", errno));
      waitForRoom();
    }
  }

 private:
  // The program's idle wait does not watch the pipe: look at it again and again until
  // it takes output (or reports the command gone, which the next write tells).
  void waitForRoom() {
    const Micros deadline = clock_.now() + static_cast<Micros>(timeoutMs_) * 1000;
    for (;;) {
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, 0) > 0) return;
      if (clock_.now() >= deadline)
        failWith(ErrorCondition::DeviceTimeout, "printer command \"" + command_ + "\" takes no output");
      idleBeforeLookingAgain(idle_, clock_, deadline);
    }
  }

  // The command's exit status once it has ended, nothing if it is still running at the
  // deadline.
  std::optional<int> waitForExit(Micros deadline) {
    for (;;) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) return status;
      if (r < 0 && errno != EINTR) return 0;  // not ours to wait for any more
      if (clock_.now() >= deadline) return std::nullopt;
      if (r == 0) idleBeforeLookingAgain(idle_, clock_, deadline);
    }
  }

  // Ends the command's whole process group (a pipeline, or what the shell started) and
  // reaps it: SIGTERM first, SIGKILL for a command that is still there after a moment.
  void endCommand() {
    ::kill(-pid_, SIGTERM);
    std::optional<int> ended;
    try {
      ended = waitForExit(clock_.now() + kTermGraceMicros);
    } catch (...) {  // the program is to end: it does not leave the command behind
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      throw;
    }
    if (!ended) {
      ::kill(-pid_, SIGKILL);
      while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    // Others of the group may outlive the shell for a moment: they get SIGKILL too.
    ::kill(-pid_, SIGKILL);
    pid_ = -1;
  }

  [[noreturn]] void failWith(ErrorCondition condition, const std::string& detail) {
    failed_ = true;
    fail(condition, detail);
  }

  int fd_;
  pid_t pid_;
  std::string command_;
  Idle& idle_;
  const Clock& clock_;
  int timeoutMs_;
  int closeTimeoutMs_;
  bool failed_ = false;
};

std::unique_ptr<PrinterOutput> startCommand(const std::string& command, int width, Idle& idle, const Clock& clock,
                                            int timeoutMs, int closeTimeoutMs) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) fail(ErrorCondition::DeviceUnavailable, errnoText("printer pipe", errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, pipeOnly;
  sigemptyset(&none);
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &pipeOnly);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  int e = ::posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (e != 0) {
    ::close(fds[1]);
    fail(ErrorCondition::DeviceUnavailable, errnoText("printer command \"" + command + "\"", e));
  }
  ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  return std::make_unique<PipePrinter>(fds[1], pid, command, width, idle, clock, timeoutMs, closeTimeoutMs);
}

}  // namespace

LinuxPrinters::LinuxPrinters(Idle& idle, const Clock& clock, const std::map<Bytes, std::string>& devicePaths,
                             int pipeTimeoutMs, int closeTimeoutMs)
    : idle_(idle),
      clock_(clock),
      files_{{"LPT1:", "lpt1.prn"}, {"LPT2:", "lpt2.prn"}, {"LPT3:", "lpt3.prn"}, {"PRN:", "prn.prn"}},
      pipeTimeoutMs_(pipeTimeoutMs),
      closeTimeoutMs_(closeTimeoutMs) {
  for (const auto& [name, path] : devicePaths) files_[toUpper(name)] = path;
}

Bytes LinuxPrinters::deviceKey(ByteView name) const {
  if (isPrinterCommand(name)) {
    if (name.find_first_not_of(' ', 1) == ByteView::npos) fail(ErrorCondition::BadFileName, "printer command missing");
    if (name.find('\0') != ByteView::npos) fail(ErrorCondition::BadFileName, "NUL in printer command");
    return Bytes(name);
  }
  Bytes key = toUpper(name);
  if (files_.count(key)) return key;
  // Any other name is a file that the printer output is appended to.
  (void)linuxPath(name);  // BadFileName for a name that is no file name either
  return Bytes(name);
}

// A printer that cannot be opened is one that is not ready, as the PC reports a printer
// that is off or missing: a time-out, never a failure of another kind.
std::unique_ptr<PrinterOutput> LinuxPrinters::openPrinter(ByteView name) {
  try {
    Bytes key = deviceKey(name);
    auto width = widths_.find(key);
    int columns = width == widths_.end() ? PrintWidth::kDefault : width->second;
    if (key[0] == '|') return startCommand(key.substr(1), columns, idle_, clock_, pipeTimeoutMs_, closeTimeoutMs_);
    auto device = files_.find(key);
    const std::string path = device != files_.end() ? device->second : pathForWriting(linuxPath(key));
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
      int e = errno;
      fail(e == ENOSPC ? ErrorCondition::OutOfPaper : ErrorCondition::DeviceTimeout, errnoText("printer " + path, e));
    }
    return std::make_unique<FilePrinter>(fd, path, columns);
  } catch (const Failure& failure) {
    if (failure.condition() == ErrorCondition::OutOfPaper || failure.condition() == ErrorCondition::DeviceTimeout) throw;
    fail(ErrorCondition::DeviceTimeout, failure.what());
  }
}

void LinuxPrinters::setPrinterWidth(ByteView name, int columns) {
  Bytes key = deviceKey(name);
  if (columns < 1 || columns > PrintWidth::kNoLimit)
    fail(ErrorCondition::IllegalFunctionCall, "printer width " + std::to_string(columns) + " outside 1-255");
  widths_[key] = columns;
}

}  // namespace corvane
