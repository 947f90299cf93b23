// Everything the program needs of the machine, in one object: the real Linux
// platform in the program, the headless one in tests.
#pragma once
#include <functional>
#include <optional>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/idle.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "platform/serial_line.h"
#include "platform/speaker.h"

namespace corvane {

class Platform : public Idle {
 public:
  virtual SerialLine& line() = 0;
  virtual Screen& screen() = 0;
  virtual Keyboard& keyboard() = 0;
  virtual Printers& printers() = 0;
  virtual Speaker& speaker() = 0;
  virtual Clock& clock() = 0;
  virtual FileSystem& files() = 0;
  // A key or none, never waits (the real platform also brings the terminal up to
  // date now and then while the program is busy).
  virtual std::optional<Key> pollKey() = 0;

  // Run just before the screen is drawn into the real terminal, so that what it is
  // about to show can be made safe first (received text written to a capture file).
  // It must not throw. Empty: nothing to run.
  void setBeforeDraw(std::function<void()> hook) { beforeDraw_ = std::move(hook); }

  // What the terminal shows: screen(), or a picture a command puts in front of it for a
  // while (the scrollback view) as screen() goes on changing unseen. Null: screen().
  void setFrontScreen(const Screen* front) { front_ = front; }
  const Screen& shownScreen() { return front_ ? *front_ : screen(); }

 protected:
  void runBeforeDraw() {
    if (beforeDraw_) beforeDraw_();
  }

 private:
  std::function<void()> beforeDraw_;
  const Screen* front_ = nullptr;
};

// Waits (through idle) for the next key.
Key waitKey(Platform& platform);
// A wait of k seconds by the time of day: ends when secondsOfDay is above start + k,
// so it lasts k to k+1 seconds, also across midnight.
void waitSeconds(Platform& platform, int seconds);

}  // namespace corvane

namespace corvane {

// Thrown out of the platform's waits when SIGTERM or SIGHUP asked the program to end.
struct TerminationRequested {
  int signal = 0;
};

}  // namespace corvane
