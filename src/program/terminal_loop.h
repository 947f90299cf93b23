// The terminal loop: typed keys go out on the line (with local echo and the margin
// bell), extended keys run commands, and what arrives on the line is shown.
#pragma once
#include <optional>

#include "platform/clock.h"
#include "session/session.h"

namespace corvane {

class TerminalLoop {
 public:
  explicit TerminalLoop(Session& session) : session_(session) {}

  // Passes until the program ends or a failure sends it back into start-up (both
  // leave by an exception: ProgramExit, Resume, TerminationRequested).
  [[noreturn]] void run();
  // One pass; false when it found no key and nothing waiting on the line.
  bool pass();
  // How often a lost line's device is tried again.
  static constexpr Micros kLineRetryInterval = 1'000'000;

 private:
  bool passSteps();
  // False when the key ran a command (or was ignored): the pass ends there.
  bool handleKey(Key key);
  void typeText(ByteView text);
  // Sends `text`; the echo (and the printer's copy) shows `echo`.
  void typeText(ByteView text, ByteView echo);
  // Backspace typed: `sent` goes out (DEL in VT220).
  void backspace(ByteView sent);
  // Sent at once, or given to the row-25 line in split-screen operation.
  void sendOrCollect(ByteView text);
  void echoToPrinter(ByteView text);
  bool runIncoming();
  // A lost line whose device is awaited is opened again once its time has come.
  void tryLostLine();
  // When the idle wait is to end of the loop's own accord, if ever.
  std::optional<Micros> wakeAt() const;

  Session& session_;
  // A key that arrived while received data was shown: the next pass starts with it.
  std::optional<Key> interruptingKey_;
  // When the lost line is tried next; none while the line is not awaited.
  std::optional<Micros> lineTryAt_;
};

}  // namespace corvane
