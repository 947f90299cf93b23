// A hostile telnet host on 127.0.0.1 for the built-in modem's tests: once told to send,
// it sends what it was given (a negotiation storm, say) as fast as TCP lets it and
// reads nothing, its receive window kept small, until it is told to read; from then on
// it keeps all it reads. One connection.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace corvane::testing {

class HostileTelnetHost {
 public:
  explicit HostileTelnetHost(std::string toSend) : toSend_(std::move(toSend)) {
    if (::pipe(wake_) != 0) throw std::runtime_error("pipe");
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Taken over by the connection: the host's window fills after a few KB.
    int small = 4096;
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 1) != 0)
      throw std::runtime_error("listen");
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~HostileTelnetHost() {
    tell([](State& s) { s.stopping = true; });
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
  }
  HostileTelnetHost(const HostileTelnetHost&) = delete;
  HostileTelnetHost& operator=(const HostileTelnetHost&) = delete;

  int port() const { return port_; }
  void startSending() {
    tell([](State& s) { s.sending = true; });
  }
  void startReading() {
    tell([](State& s) { s.reading = true; });
  }
  struct State {
    std::size_t sent = 0;   // of what it was given
    std::string received;   // since it reads
    bool sending = false, reading = false, stopping = false;
  };
  State state() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
  }
  // Waits up to `ms` milliseconds for `condition`.
  bool waitFor(const std::function<bool(const State&)>& condition, int ms = 10000) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return condition(state_); });
  }

 private:
  void record(const std::function<void(State&)>& change) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      change(state_);
    }
    changed_.notify_all();
  }
  // A change from outside: the host's wait wakes for it.
  void tell(const std::function<void(State&)>& change) {
    record(change);
    [[maybe_unused]] ssize_t n = ::write(wake_[1], "x", 1);
  }

  void serve() {
    int fd = -1;
    for (;;) {
      State now;  // all but what was received, which may be long
      {
        std::lock_guard<std::mutex> lock(mutex_);
        now.sent = state_.sent;
        now.sending = state_.sending;
        now.reading = state_.reading;
        now.stopping = state_.stopping;
      }
      if (now.stopping) break;
      pollfd fds[2] = {{wake_[0], POLLIN, 0}, {fd < 0 ? listener_ : fd, POLLIN, 0}};
      const bool more = now.sending && now.sent < toSend_.size();
      if (fd >= 0) fds[1].events = static_cast<short>((now.reading ? POLLIN : 0) | (more ? POLLOUT : 0));
      if (::poll(fds, 2, -1) < 0) break;
      if (fds[0].revents) {
        char drain[64];
        [[maybe_unused]] ssize_t n = ::read(wake_[0], drain, sizeof drain);
      }
      if (!fds[1].revents) continue;
      if (fd < 0) {
        fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        continue;
      }
      if (fds[1].revents & POLLOUT) {
        ssize_t n = ::send(fd, toSend_.data() + now.sent, toSend_.size() - now.sent, MSG_NOSIGNAL);
        if (n > 0) record([n](State& s) { s.sent += static_cast<std::size_t>(n); });
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
      }
      if (fds[1].revents & POLLIN) {
        char buffer[65536];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        record([&](State& s) { s.received.append(buffer, static_cast<std::size_t>(n)); });
      }
    }
    if (fd >= 0) ::close(fd);
  }

  const std::string toSend_;
  int port_ = 0;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  State state_;
};

}  // namespace corvane::testing
