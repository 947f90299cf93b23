// A pseudo-terminal pair for tests: the test plays the terminal on the master side,
// the code under test gets the slave, as it would get the user's terminal.
#pragma once
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace corvane {

// Everything written on the slave side `slave` so far, read from the master side. The
// kernel passes it on in its own time, so a marker is written after it and the master
// side read up to the marker (for a generous while): what was written before the
// marker has come by then, and nothing is missed by reading too soon.
inline std::string writtenSoFar(int master, int slave) {
  static const std::string kMarker = "<end of output>";
  if (write(slave, kMarker.data(), kMarker.size()) != static_cast<ssize_t>(kMarker.size())) {
    throw std::runtime_error("write to pty");
  }
  std::string got;
  while (!got.ends_with(kMarker)) {
    struct pollfd p {master, POLLIN, 0};
    if (poll(&p, 1, 10'000) != 1) throw std::runtime_error("the marker never came: " + got);
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      got.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      throw std::runtime_error("read from pty: " + got);
    }
  }
  return got.substr(0, got.size() - kMarker.size());
}

struct PtyPair {
  int master = -1, slave = -1;

  PtyPair() {
    // Start from the cooked mode a shell leaves, whatever the defaults are here.
    struct termios t {};
    cfmakeraw(&t);
    t.c_iflag |= ICRNL | IXON | IXOFF | BRKINT;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ISIG | ICANON | ECHO | ECHOE | IEXTEN;
    t.c_cc[VINTR] = 3;
    t.c_cc[VSUSP] = 26;
    t.c_cc[VSTART] = 17;
    t.c_cc[VSTOP] = 19;
    t.c_cc[VLNEXT] = 22;
    cfsetspeed(&t, B38400);
    if (openpty(&master, &slave, nullptr, &t, nullptr) != 0) throw std::runtime_error("openpty");
  }
  ~PtyPair() {
    closeMaster();
    if (slave >= 0) close(slave);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  void closeMaster() {
    if (master >= 0) close(master);
    master = -1;
  }
  void type(const std::string& bytes) const {
    if (write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("write to pty");
    }
  }
  // Waits (up to a generous limit, for a slow machine) until the slave has input.
  bool slaveReadable() const {
    struct pollfd p {slave, POLLIN, 0};
    return poll(&p, 1, 10'000) == 1;
  }
  // What the code under test has written to the terminal and the test not read yet.
  std::string writtenSoFar() const { return corvane::writtenSoFar(master, slave); }
  struct termios slaveMode() const {
    struct termios t {};
    tcgetattr(slave, &t);
    return t;
  }
};

inline bool sameMode(const struct termios& a, const struct termios& b) {
  for (int i = 0; i < NCCS; ++i) {
    if (a.c_cc[i] != b.c_cc[i]) return false;
  }
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace corvane
