// lrzsz as the far end of an XMODEM transfer: the program under test gets the slave
// side of a pseudo-terminal pair. Either the test makes the pair and keeps the master
// open (the line never hangs up): the peer then runs on a socketpair (so lrzsz's exit
// flush on a terminal costs it no byte), and a proxy thread carries the bytes between
// the socketpair and the master, every one of them up to the peer's end (socat in
// between could drop the last bytes of a peer that exits, its cancel say), spoiling and
// dropping bytes flowing towards one side with a noise setting. Or socat makes the pair
// and holds the only master: killing socat is then a device that vanishes under the
// program.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace corvane {

// Which bytes of one direction the proxy spoils or drops, by their count in it.
struct Noise {
  bool towardsProgram = true;  // else towards the peer
  long flipEvery = 0;          // every n-th byte gets a bit flipped (0: never)
  long dropEvery = 0;          // every n-th byte is dropped (0: never)
};

enum class PtyOwner { Test, Socat };

class XmodemPeer {
 public:
  // Runs `command` (a shell command; it should not fork) in `dir`.
  XmodemPeer(const std::string& dir, const std::string& command, std::optional<Noise> noise = std::nullopt,
             PtyOwner owner = PtyOwner::Test)
      : dir_(dir), noise_(noise) {
    // The shell becomes the peer: its process id is the peer's.
    const std::string system = "SYSTEM:echo $$ >peer.pid; exec " + command;
    if (owner == PtyOwner::Socat) {
      startSocatsPty(system);
      return;
    }
    struct termios raw {};
    cfmakeraw(&raw);
    if (openpty(&master_, &slave_, nullptr, &raw, nullptr) != 0) throw std::runtime_error("openpty");
    slavePath_ = ttyname(slave_);
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) throw std::runtime_error("socketpair");
    proxyEnd_ = pair[0];
    const int peerEnd = pair[1];
    const std::string shell = "echo $$ >peer.pid; exec " + command;
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      int log = open("peer.log", O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (log >= 0) dup2(log, 2);
      dup2(peerEnd, 0);
      dup2(peerEnd, 1);
      execl("/bin/sh", "sh", "-c", shell.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(peerEnd);
    proxy_ = std::thread([this] { runProxy(); });
  }
  ~XmodemPeer() {
    if (pid_ > 0 && ownGroup_) kill(-pid_, SIGKILL);  // socat and the peer it started
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    stop_ = true;
    if (proxy_.joinable()) proxy_.join();
    if (proxyEnd_ >= 0) close(proxyEnd_);
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  XmodemPeer(const XmodemPeer&) = delete;
  XmodemPeer& operator=(const XmodemPeer&) = delete;

  // The device the program opens (it opens its own descriptor on it).
  const std::string& device() const { return slavePath_; }
  // Waits for the peer to end; its exit status.
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  long spoilt() const { return spoilt_; }
  // The peer's own process id (lrzsz's), once it has started; -1 if it never did.
  pid_t peerPid() const {
    for (int tries = 0; tries < 1000; ++tries) {
      std::ifstream in(dir_ + "/peer.pid");
      long pid = 0;
      if (in >> pid && pid > 0) return static_cast<pid_t>(pid);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  // The pseudo-terminal goes with socat (PtyOwner::Socat): the device vanishes.
  void killSocat() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    exited_ = true;
  }

 private:
  void startSocatsPty(const std::string& system) {
    const std::string link = dir_ + "/peer-tty";
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      setpgid(0, 0);
      if (chdir(dir_.c_str()) != 0) _exit(126);
      int log = open("peer.log", O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (log >= 0) dup2(log, 2);
      // The peer starts once the program has opened the line.
      const std::string pty = "PTY,link=" + link + ",raw,echo=0,wait-slave";
      execlp("socat", "socat", "-b", "8192", pty.c_str(), system.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(pid_, pid_);  // whichever of the two gets there first
    ownGroup_ = true;
    char target[PATH_MAX] = {};
    for (int tries = 0; tries < 1000; ++tries) {
      const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
      if (n > 0) {
        slavePath_.assign(target, static_cast<std::size_t>(n));
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("socat made no pseudo-terminal");
  }

  void runProxy() {
    char buffer[4096];
    long counted = 0;
    while (!stop_) {
      pollfd fds[2] = {{master_, POLLIN, 0}, {proxyEnd_, POLLIN, 0}};
      if (poll(fds, 2, 50) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & POLLIN)) {
          if (fds[i].revents & (POLLHUP | POLLERR) && i == 1) return;
          continue;
        }
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          if (i == 1) return;
          continue;
        }
        std::string out;
        const bool noisy = noise_ && (i == 1) == noise_->towardsProgram;
        for (ssize_t k = 0; k < n; ++k) {
          char c = buffer[k];
          if (noisy) {
            ++counted;
            if (noise_->dropEvery && counted % noise_->dropEvery == 0) {
              ++spoilt_;
              continue;
            }
            if (noise_->flipEvery && counted % noise_->flipEvery == 0) {
              c = static_cast<char>(c ^ 0x10);
              ++spoilt_;
            }
          }
          out += c;
        }
        writeAll(i == 1 ? master_ : proxyEnd_, out);
      }
    }
  }
  // To the socketpair as send() without SIGPIPE: a peer that has gone just ends it.
  void writeAll(int fd, const std::string& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = fd == proxyEnd_ ? send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                                  : write(fd, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
        return;
      }
    }
  }

  std::string dir_;
  std::optional<Noise> noise_;
  bool ownGroup_ = false;
  int master_ = -1, slave_ = -1, proxyEnd_ = -1;
  std::string slavePath_;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::thread proxy_;
  std::atomic<bool> stop_{false};
  std::atomic<long> spoilt_{0};
};

}  // namespace corvane
