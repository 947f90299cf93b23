// A telnet server on 127.0.0.1 for the built-in modem's tests: it negotiates as a BBS
// does (DO TERMINAL-TYPE, DO NAWS, WILL ECHO, WILL SUPPRESS-GO-AHEAD, BINARY both
// ways), sends an ANSI screen, echoes what it gets, and on the command lines "send"
// and "receive" transfers a file by XMODEM (checksum) through IAC escaping. "bye"
// closes the connection; "run" runs Options::program joined to the connection. As a raw peer it does none of the telnet part. It can also
// stay unreachable (connections refused) until it is told to listen, and reset the
// connection in the middle of a transfer.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace corvane::testing {

class LoopbackTelnetServer {
 public:
  struct Options {
    bool negotiate = true;  // false: raw TCP, no telnet at all
    std::string greeting = "\x1b[2J\x1b[H\x1b[1;33;44m LOOPBACK BBS \x1b[0m \x1b[31mred\x1b[32m green\x1b[0m\r\n";
    std::string fileToSend;  // what "send" sends
    bool listenNow = true;   // false: the port is chosen but refuses until listen()
    // From 0: the transfers reset the connection (TCP RST) once this many blocks have
    // been acknowledged, "send" after half of the next block, "receive" as the next
    // block begins.
    int resetAfterBlocks = -1;
    // On the command line "run": this shell command, its standard input and output
    // joined to the connection (telnet escaping both ways) until it exits. For real
    // transfer programs (lrzsz) as the host's side.
    std::string program;
  };

  explicit LoopbackTelnetServer(Options options);
  ~LoopbackTelnetServer();
  LoopbackTelnetServer(const LoopbackTelnetServer&) = delete;
  LoopbackTelnetServer& operator=(const LoopbackTelnetServer&) = delete;

  int port() const { return port_; }
  void listen();
  // Serves connections one after another until stop() (or the destructor).
  void serve();
  void start() { thread_ = std::thread([this] { serve(); }); }
  void stop();

  // What the last client told in the negotiation, and the file it sent by "receive".
  struct Seen {
    std::string terminalType;
    int width = 0, height = 0;
    bool clientBinary = false;     // the client agreed to send binary (WILL BINARY)
    bool clientTookEcho = false;   // DO ECHO
    std::string received;          // the XMODEM file received, padding included
    bool receiveDone = false, sendDone = false;
    int connections = 0;
    int resets = 0;  // connections reset by resetAfterBlocks
    int programsRun = 0;  // "run" commands whose program has exited
  };
  Seen seen() const;
  // Waits up to `ms` milliseconds for `condition` on what was seen.
  bool waitFor(const std::function<bool(const Seen&)>& condition, int ms = 10000) const;

 private:
  class Connection;
  void record(const std::function<void(Seen&)>& change);

  Options options_;
  int port_ = 0;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  Seen seen_;
};

}  // namespace corvane::testing
