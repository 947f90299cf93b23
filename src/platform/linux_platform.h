// The real platform: the terminal the program runs in, drawn with ncurses; the serial
// device through termios; printers, files and the clock of this machine. Every wait
// of the program blocks here in poll() on the keyboard, the line and the signals.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/device_lock_file.h"
#include "platform/flow_control.h"
#include "platform/platform.h"

namespace corvane {

class LinuxPlatform : public Platform {
 public:
  // Puts the terminal in raw mode and starts drawing; the destructor restores it.
  // A serial device is locked for the program while it is open, with its lock file in
  // `lockDirectory`; none: devices are opened without any lock.
  explicit LinuxPlatform(std::optional<std::string> lockDirectory = kLockDirectory);
  ~LinuxPlatform() override;
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  // The flow control of a tty device from its next open on; the built-in modem has none.
  void setFlowControl(FlowControl flow);
  // Whether a terminal smaller than 80x25 shows the part of the screen around the
  // cursor (the default) or only a notice saying how to resize.
  void setShowsPartInSmallTerminals(bool on);
  SerialLine& line() override;
  Screen& screen() override;
  Keyboard& keyboard() override;
  Printers& printers() override;
  Speaker& speaker() override;
  Clock& clock() override;
  FileSystem& files() override;
  void idle(std::optional<Micros> deadline) override;
  std::optional<Key> pollKey() override;

 private:
  struct Parts;
  void draw();
  void handleSignals();
  std::unique_ptr<Parts> parts_;
};

}  // namespace corvane
