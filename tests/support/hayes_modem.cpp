// A scripted Hayes-style modem on the master side of a pseudo-terminal pair, for the
// end-to-end tests of dialing. It prints the slave's path on a line of its own, then
// answers what the program sends:
//   - in command mode, a line starting with AT is a command: E0/E1 switch the echo of
//     typed command bytes, H hangs up, D dials; anything else answers OK;
//   - the first --busy dials answer BUSY (NO CARRIER with --no-carrier), later ones
//     CONNECT 1200, after --answer-ms; --high-bit sets bit 7 on every answer byte;
//   - connected, data passes through to the far system, which echoes it back;
//   - "+++" with a second of silence before and after returns to command mode (OK),
//     the call kept;
//   - the slave closed by everyone (DTR dropped on a device without modem lines) hangs
//     up, as do ATH and ATZ.
// Each command, connection and hang-up is appended to --log as a line of its own.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  int busy = 0;
  bool noCarrier = false;
  bool highBit = false;
  int answerMs = 300;
  int guardMs = 1000;
  std::string log;
};

class Modem {
 public:
  Modem(int master, Options options) : master_(master), options_(std::move(options)) {}

  void run() {
    for (;;) {
      pollfd fd{master_, POLLIN, 0};
      const int ready = poll(&fd, 1, 20);
      if (ready > 0 && (fd.revents & POLLHUP) && !(fd.revents & POLLIN)) {
        if (slaveOpen_) dtrDropped();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      slaveOpen_ = true;
      if (ready > 0 && (fd.revents & POLLIN)) {
        char buffer[512];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) received(std::string(buffer, static_cast<size_t>(n)));
      }
      checkEscape();
    }
  }

 private:
  void note(const std::string& text) {
    if (options_.log.empty()) return;
    std::ofstream(options_.log, std::ios::app) << text << "\n";
  }

  void send(std::string bytes) {
    if (options_.highBit)
      for (char& c : bytes) c = static_cast<char>(c | 0x80);
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  void answer(const std::string& text) { send("\r\n" + text + "\r\n"); }

  void received(const std::string& bytes) {
    const auto now = Clock::now();
    if (connected_) {
      for (char c : bytes) dataByte(c, now);
      lastByte_ = now;
      return;
    }
    for (char c : bytes) {
      if (echo_) send(std::string(1, c));
      if (c == '\r') {
        command(line_);
        line_.clear();
      } else if (c != '\n') {
        line_ += c;
      }
    }
    lastByte_ = now;
  }

  // "+++" counts only after a guard time of silence; the silence after it completes it.
  void dataByte(char c, Clock::time_point now) {
    const auto guard = std::chrono::milliseconds(options_.guardMs);
    if (c == '+' && (plusCount_ > 0 || now - lastByte_ >= guard) && plusCount_ < 3) {
      ++plusCount_;
    } else {
      plusCount_ = 0;
    }
    send(std::string(1, c));  // the far system echoes
    if (plusCount_ == 3) plusTime_ = now;
  }

  void checkEscape() {
    if (!connected_ || plusCount_ != 3) return;
    if (Clock::now() - plusTime_ < std::chrono::milliseconds(options_.guardMs)) return;
    if (lastByte_ > plusTime_) {
      plusCount_ = 0;
      return;
    }
    plusCount_ = 0;
    connected_ = false;
    note("ESCAPE");
    answer("OK");
  }

  void command(const std::string& text) {
    std::string upper;
    for (char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const size_t at = upper.find("AT");
    if (at == std::string::npos) return;
    note("COMMAND " + text.substr(at));
    const std::string body = upper.substr(at + 2);
    if (body.rfind("D", 0) == 0) {
      std::string number = text.substr(at + 3);
      if (!number.empty() && (std::toupper(static_cast<unsigned char>(number[0])) == 'T' ||
                              std::toupper(static_cast<unsigned char>(number[0])) == 'P'))
        number.erase(0, 1);
      return dial(number);
    }
    if (body.find("E1") != std::string::npos) echo_ = true;
    if (body.find("E0") != std::string::npos) echo_ = false;
    if (body.find('H') != std::string::npos) hangUp("ATH");
    if (body.find('Z') != std::string::npos) hangUp("ATZ");
    answer("OK");
  }

  void dial(const std::string& number) {
    ++dials_;
    note("DIAL " + number);
    std::this_thread::sleep_for(std::chrono::milliseconds(options_.answerMs));
    if (dials_ <= options_.busy) {
      answer(options_.noCarrier ? "NO CARRIER" : "BUSY");
      return;
    }
    connected_ = callUp_ = true;
    note("CONNECTED");
    answer("CONNECT 1200");
  }

  void hangUp(const char* why) {
    if (callUp_) note(std::string("HANGUP ") + why);
    connected_ = callUp_ = false;
  }

  void dtrDropped() {
    slaveOpen_ = false;
    note("DTR DROPPED");
    hangUp("DTR");
    line_.clear();
  }

  int master_;
  Options options_;
  bool slaveOpen_ = false;
  bool echo_ = false;
  bool connected_ = false;  // in data mode
  bool callUp_ = false;     // a call is up, in data mode or escaped to commands
  int dials_ = 0;
  int plusCount_ = 0;
  std::string line_;
  Clock::time_point lastByte_ = Clock::now(), plusTime_;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
    if (arg == "--busy") options.busy = std::atoi(value().c_str());
    else if (arg == "--no-carrier") options.noCarrier = true;
    else if (arg == "--high-bit") options.highBit = true;
    else if (arg == "--answer-ms") options.answerMs = std::atoi(value().c_str());
    else if (arg == "--guard-ms") options.guardMs = std::atoi(value().c_str());
    else if (arg == "--log") options.log = value();
    else {
      std::fprintf(stderr, "hayes_modem: unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  int master = -1, slave = -1;
  char name[256] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    std::perror("hayes_modem: openpty");
    return 1;
  }
  // Raw on the far side as well, so nothing is changed on the way.
  termios settings{};
  tcgetattr(slave, &settings);
  cfmakeraw(&settings);
  tcsetattr(slave, TCSANOW, &settings);
  std::printf("%s\n", name);
  std::fflush(stdout);
  // Only the program holds the slave: its last close is the modem's DTR drop.
  close(slave);
  Modem(master, options).run();
}
