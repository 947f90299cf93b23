/*
 * Plays the far end of a telnet call on the loopback address: a host that echoes what it gets and,
 * on typed commands, sends or receives a file by XMODEM or runs a program. serve accepts clients
 * one at a time, and a Connection keeps each until it ends. Incoming bytes pass from the socket
 * through in_ and telnetByte to the reader; outgoing data passes through sendData, which escapes
 * it, to sendRaw. What happened is gathered in seen_, changed only through record under the mutex,
 * so a test can wait for it with waitFor. A byte in the wake_ pipe interrupts the polls when the
 * server stops.
 */
#include "loopback_telnet_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

namespace corvane::testing {

namespace {

// Unsigned, because 255 held in a signed char would compare as -1.
constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
constexpr std::uint8_t kBinary = 0, kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31;
constexpr char kSoh = 1, kEot = 4, kAck = 6, kNak = 21, kCan = 24;

std::string bytes(std::initializer_list<std::uint8_t> list) {
  std::string out;
  for (auto b : list) out += static_cast<char>(b);
  return out;
}

}  // namespace

// One client: the telnet layer under a byte reader, the echo loop, the transfers.
class LoopbackTelnetServer::Connection {
 public:
  Connection(LoopbackTelnetServer& server, int fd) : server_(server), fd_(fd) {}
  ~Connection() { ::close(fd_); }

  // Each byte is echoed before it is acted on. Either CR or LF ends a line, so after CR LF the
  // second one only ends an empty line, which matches no command.
  void run() {
    if (server_.options_.negotiate) {
      sendRaw(bytes({kIac, kDo, kTtype, kIac, kDo, kNaws, kIac, kWill, kEcho, kIac, kWill, kSga, kIac, kDo, kBinary,
                     kIac, kWill, kBinary}));
    }
    sendData(server_.options_.greeting);
    std::string line;
    for (;;) {
      std::optional<int> b = readByte(-1);
      if (!b) return;
      const char c = static_cast<char>(*b);
      sendData(std::string(1, c));
      if (c == '\r' || c == '\n') {
        if (line == "send") sendFile();
        if (line == "receive") receiveFile();
        if (line == "run" && !server_.options_.program.empty()) runProgram();
        if (line == "bye" || reset_) return;
        line.clear();
      } else if (line.size() < 80) {
        line += c;
      }
    }
  }

 private:
  // The next data byte within `ms` milliseconds (-1: no limit); none when the client
  // has gone, the time ran out or the server stops.
  std::optional<int> readByte(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      // Bytes left from the last read are used up first; telnet commands among them yield nothing
      // and the loop goes on.
      while (at_ < in_.size()) {
        std::optional<int> b = telnetByte(static_cast<std::uint8_t>(in_[at_++]));
        if (b) return b;
      }
      in_.clear();
      at_ = 0;
      int wait = -1;
      if (ms >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        wait = static_cast<int>(left.count());
      }
      pollfd fds[2] = {{fd_, POLLIN, 0}, {server_.wake_[0], POLLIN, 0}};
      int ready = ::poll(fds, 2, wait);
      // The wake byte is not read here, so it stays in the pipe and also ends the poll in serve.
      if (ready < 0 || fds[1].revents) return std::nullopt;
      if (ready == 0) continue;
      char buffer[4096];
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) {
        // A timeout gives no byte either; gone_ lets the transfers tell a closed client from a
        // slow one.
        gone_ = true;
        return std::nullopt;
      }
      in_.assign(buffer, static_cast<std::size_t>(n));
    }
  }

  // Takes one byte through the telnet parser and returns it only if it is data. States: 0 data, 1
  // after IAC, 2 waiting for the option of a verb, 3 inside a subnegotiation, 4 after IAC inside
  // one. The state is a member, so a sequence may be split between two reads. Without negotiation
  // the line is plain and 255 is an ordinary byte.
  std::optional<int> telnetByte(std::uint8_t c) {
    if (!server_.options_.negotiate) return c;
    switch (state_) {
      case 0:
        if (c == kIac) {
          state_ = 1;
          return std::nullopt;
        }
        return c;
      case 1:
        if (c == kIac) {
          state_ = 0;
          return c;
        }
        // IAC itself is handled above, so this takes 251 to 254, the four verbs followed by an
        // option byte.
        if (c >= kWill) {
          verb_ = c;
          state_ = 2;
        } else if (c == kSb) {
          sub_.clear();
          state_ = 3;
        } else {
          state_ = 0;
        }
        return std::nullopt;
      case 2:
        option(verb_, c);
        state_ = 0;
        return std::nullopt;
      case 3:
        if (c == kIac)
          state_ = 4;
        else
          sub_ += static_cast<char>(c);
        return std::nullopt;
      default:
        if (c == kSe) {
          subnegotiation();
          state_ = 0;
        } else {
          // A doubled IAC inside a subnegotiation stands for one data byte of 255, as when a
          // window is 255 columns wide.
          sub_ += static_cast<char>(c);
          state_ = 3;
        }
        return std::nullopt;
    }
  }

  void option(std::uint8_t verb, std::uint8_t opt) {
    // A client willing to tell its terminal type must still be asked for it; the answer arrives in
    // subnegotiation().
    if (verb == kWill && opt == kTtype) sendRaw(bytes({kIac, kSb, kTtype, 1, kIac, kSe}));
    if (verb == kWill && opt == kBinary) server_.record([](Seen& s) { s.clientBinary = true; });
    if (verb == kDo && opt == kEcho) server_.record([](Seen& s) { s.clientTookEcho = true; });
    (void)kDont;
    (void)kWont;
  }

  void subnegotiation() {
    if (sub_.size() >= 2 && static_cast<std::uint8_t>(sub_[0]) == kTtype && sub_[1] == 0) {
      std::string type = sub_.substr(2);
      server_.record([&](Seen& s) { s.terminalType = type; });
    }
    if (sub_.size() == 5 && static_cast<std::uint8_t>(sub_[0]) == kNaws) {
      // Sizes come high byte first: 0 and 80 give 80, 1 and 44 give 256 + 44 = 300. The casts keep
      // bytes above 127 from counting as negative.
      int w = static_cast<std::uint8_t>(sub_[1]) * 256 + static_cast<std::uint8_t>(sub_[2]);
      int h = static_cast<std::uint8_t>(sub_[3]) * 256 + static_cast<std::uint8_t>(sub_[4]);
      server_.record([&](Seen& s) {
        s.width = w;
        s.height = h;
      });
    }
  }

  void sendRaw(const std::string& raw) {
    std::size_t done = 0;
    while (done < raw.size()) {
      // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
      // closed client into an error instead of a SIGPIPE that would end the test process.
      ssize_t n = ::send(fd_, raw.data() + done, raw.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  void sendData(const std::string& data) {
    if (!server_.options_.negotiate) return sendRaw(data);
    std::string out;
    for (char c : data) {
      out += c;
      // A data byte of 255 is doubled, or the client would take it for the start of a command.
      // File blocks and checksums need this too.
      if (static_cast<std::uint8_t>(c) == kIac) out += c;
    }
    sendRaw(out);
  }

  // Options::program on a socketpair: what the client sends goes to its standard input,
  // what it writes to the client, until it exits (or the client goes).
  void runProgram() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(pair[1], 0);
      ::dup2(pair[1], 1);
      ::close(pair[0]);
      ::close(pair[1]);
      ::execl("/bin/sh", "sh", "-c", server_.options_.program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pair[1]);
    const int program = pair[0];
    for (bool open = pid > 0; open;) {
      // Input already in in_ goes to the program before the poll: if "run", its line end and more
      // text came in one read, the poll would not report that text again.
      std::string forProgram;
      while (at_ < in_.size())
        if (std::optional<int> b = telnetByte(static_cast<std::uint8_t>(in_[at_++]))) forProgram += static_cast<char>(*b);
      in_.clear();
      at_ = 0;
      for (std::size_t done = 0; done < forProgram.size();) {
        const ssize_t n = ::write(program, forProgram.data() + done, forProgram.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      pollfd fds[3] = {{fd_, POLLIN, 0}, {program, POLLIN, 0}, {server_.wake_[0], POLLIN, 0}};
      if (::poll(fds, 3, -1) < 0 || fds[2].revents) break;
      char buffer[4096];
      if (fds[1].revents) {
        const ssize_t n = ::read(program, buffer, sizeof buffer);
        if (n <= 0) break;
        sendData(std::string(buffer, static_cast<std::size_t>(n)));
      }
      if (fds[0].revents) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) {
          gone_ = true;
          open = false;
        } else {
          in_.assign(buffer, static_cast<std::size_t>(n));
        }
      }
    }
    ::close(program);
    if (pid > 0) {
      // With the client gone the program may never end by itself, and waitpid would wait for it
      // without limit.
      if (gone_) ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    server_.record([](Seen& s) { ++s.programsRun; });
  }

  // XMODEM with checksum: the receiver's NAK starts it, each block is ACKed.
  void sendFile() {
    std::string file = server_.options_.fileToSend;
    // Blocks are always 128 bytes: a file of 300 leaves 300 % 128 = 44, so 84 bytes are added to
    // make three blocks. An empty file gets none and goes straight to EOT.
    if (file.size() % 128) file.append(128 - file.size() % 128, '\x1a');
    sendData("\r\nStart your XMODEM receive now.\r\n");
    std::optional<int> b;
    do {
      b = readByte(60000);
      if (!b) return;
    } while (*b != kNak);
    std::uint8_t block = 1;
    int timeouts = 0;
    for (std::size_t at = 0; at < file.size();) {
      // The header is SOH, the block number and its complement, 1 and 254 for the first block. The
      // number is one byte and goes from 255 to 0. With data and checksum a packet has 132 bytes.
      std::string packet{kSoh, static_cast<char>(block), static_cast<char>(255 - block)};
      std::uint8_t sum = 0;
      for (std::size_t i = 0; i < 128; ++i) sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(file[at + i]));
      packet += file.substr(at, 128);
      packet += static_cast<char>(sum);
      // With resetAfterBlocks at 2 this holds at offset 256: two blocks are acknowledged, and the
      // third breaks off after 66 of its 132 bytes.
      if (static_cast<int>(at / 128) == server_.options_.resetAfterBlocks) {
        sendData(packet.substr(0, packet.size() / 2));
        return reset();
      }
      sendData(packet);
      // As a real sender does, a block left unanswered for 10 seconds goes again, ten
      // times at most: a receiver still waiting out a doubled block answers late.
      b = readByte(10000);
      // Only silence counts towards the limit, and an ACK sets the count back. A NAK or a stray
      // byte leaves at unchanged, so the same block goes again.
      if (!b && (gone_ || ++timeouts > 10)) return;
      if (b && *b == kCan) return;
      if (b && *b == kAck) {
        at += 128;
        ++block;
        timeouts = 0;
      }
    }
    for (int tries = 0; tries < 10; ++tries) {
      sendData(std::string(1, kEot));
      b = readByte(10000);
      if (b && *b == kAck) break;
    }
    server_.record([](Seen& s) { s.sendDone = true; });
  }

  // A NAK asks the sender to start, and after three silent seconds it goes again. The same byte
  // later asks for a damaged or incomplete block once more.
  void receiveFile() {
    std::string file;
    std::uint8_t expected = 1;
    sendData(std::string(1, kNak));
    for (;;) {
      std::optional<int> b = readByte(3000);
      if (!b) {
        if (gone_) return;
        sendData(std::string(1, kNak));
        continue;
      }
      if (*b == kEot) {
        sendData(std::string(1, kAck));
        break;
      }
      if (*b == kCan) return;
      if (*b != kSoh) continue;
      if (static_cast<int>(file.size() / 128) == server_.options_.resetAfterBlocks) return reset();
      std::string rest;
      // SOH is already taken, so 131 bytes remain: number, complement, 128 of data and the
      // checksum at index 130.
      while (rest.size() < 131) {
        b = readByte(2000);
        if (!b) break;
        rest += static_cast<char>(*b);
      }
      if (rest.size() < 131) {
        sendData(std::string(1, kNak));
        continue;
      }
      std::uint8_t sum = 0;
      for (std::size_t i = 2; i < 130; ++i) sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(rest[i]));
      const auto number = static_cast<std::uint8_t>(rest[0]);
      const bool good = static_cast<std::uint8_t>(rest[1]) == 255 - number && sum == static_cast<std::uint8_t>(rest[130]);
      if (!good) {
        sendData(std::string(1, kNak));
        continue;
      }
      // A block sent again because its ACK was lost has an old number: it is acknowledged but not
      // stored twice.
      if (number == expected) {
        file += rest.substr(2, 128);
        ++expected;
      }
      sendData(std::string(1, kAck));
    }
    // The length stays a multiple of 128, with the sender's padding included.
    server_.record([&](Seen& s) {
      s.received = file;
      s.receiveDone = true;
    });
  }

  // The connection goes with a RST: close with a zero linger time (the destructor).
  void reset() {
    linger now{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    // reset_ makes run() return, and only then does the destructor close the socket.
    reset_ = gone_ = true;
    server_.record([](Seen& s) { ++s.resets; });
  }

  LoopbackTelnetServer& server_;
  int fd_;
  bool reset_ = false;
  std::string in_;
  std::size_t at_ = 0;
  int state_ = 0;
  std::uint8_t verb_ = 0;
  std::string sub_;
  bool gone_ = false;
};

LoopbackTelnetServer::LoopbackTelnetServer(Options options) : options_(std::move(options)) {
  if (::pipe(wake_) != 0) throw std::runtime_error("pipe");
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The port stays zero, so the system picks a free one, which getsockname reads back for port_.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("bind");
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Bound but not listening: a connection is refused until listen().
  if (options_.listenNow) listen();
}

LoopbackTelnetServer::~LoopbackTelnetServer() {
  // Stopping comes first, since a running serve still polls these descriptors.
  stop();
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void LoopbackTelnetServer::listen() {
  if (::listen(listener_, 4) != 0) throw std::runtime_error("listen");
  record([](Seen&) {});
}

void LoopbackTelnetServer::serve() {
  while (!stopping_) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, 100) < 0 || fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    record([](Seen& s) { ++s.connections; });
    // The Connection is a temporary: its destructor closes the socket at the end of this
    // statement, before the next client is accepted.
    Connection(*this, fd).run();
  }
}

void LoopbackTelnetServer::stop() {
  // Only the first call acts, so the destructor may follow an explicit stop(). The flag is set
  // before the byte is written, so a woken loop finds it set.
  if (stopping_.exchange(true)) return;
  [[maybe_unused]] ssize_t n = ::write(wake_[1], "x", 1);
  if (thread_.joinable()) thread_.join();
}

LoopbackTelnetServer::Seen LoopbackTelnetServer::seen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

// The condition runs with the mutex held, so it must look only at its argument; calling seen()
// from it would lock up. The result is false if it still fails when the time is out.
bool LoopbackTelnetServer::waitFor(const std::function<bool(const Seen&)>& condition, int ms) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return condition(seen_); });
}

void LoopbackTelnetServer::record(const std::function<void(Seen&)>& change) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    change(seen_);
  }
  // Notified after the lock is released, so a woken waiter can take it at once.
  changed_.notify_all();
}

}  // namespace corvane::testing
