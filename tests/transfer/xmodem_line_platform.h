// A platform with a real serial line for XMODEM against real peers: the termios line
// on a device, the real clock, and an in-memory screen, scripted keys and a counting
// bell. Its idle call blocks in poll() on the line as the program's does.
#pragma once
#include <poll.h>

#include <cerrno>
#include <optional>

#include "platform/headless/recording_bell.h"
#include "platform/headless/recording_printers.h"
#include "platform/headless/scripted_keyboard.h"
#include "platform/linux_clock.h"
#include "platform/platform.h"
#include "platform/termios_serial_line.h"

namespace corvane {

class LinePlatform : public Platform {
 public:
  explicit LinePlatform(FileSystem& files) : files_(files) {}

  SerialLine& line() override { return line_; }
  Screen& screen() override { return screen_; }
  Keyboard& keyboard() override { return keys_; }
  Printers& printers() override { return printers_; }
  Speaker& speaker() override { return speaker_; }
  Clock& clock() override { return clock_; }
  FileSystem& files() override { return files_; }
  std::optional<Key> pollKey() override { return keys_.pollKey(); }
  ScriptedKeyboard& keys() { return keys_; }

  void idle(std::optional<Micros> deadline) override {
    ++idleCount_;
    int timeout = -1;
    if (const auto key = keys_.nextKeyAfter(clock_.now())) deadline = deadline ? std::min(*deadline, *key) : *key;
    if (deadline) {
      const Micros left = *deadline - clock_.now();
      if (left <= 0) return;
      timeout = static_cast<int>((left + 999) / 1000);
    }
    pollfd fd{line_.descriptor(), 0, 0};
    if (line_.wantsInput()) fd.events |= POLLIN;
    if (line_.wantsOutput()) fd.events |= POLLOUT;
    if (fd.fd < 0 || fd.events == 0) fd.fd = -1;
    if (::poll(&fd, 1, timeout) > 0 && fd.revents) line_.service();
  }
  // How often the program waited: a busy wait shows as a count far above the traffic.
  long idleCount() const { return idleCount_; }

 private:
  LinuxClock clock_;
  TermiosSerialLine line_{clock_, *this};
  Screen screen_;
  ScriptedKeyboard keys_{clock_};
  RecordingPrinters printers_{clock_};
  RecordingBell bell_{clock_};
  Speaker speaker_{bell_, clock_, *this};
  FileSystem& files_;
  long idleCount_ = 0;
};

}  // namespace corvane
