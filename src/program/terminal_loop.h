// The terminal loop: typed keys go out on the line (with local echo and the margin
// bell), extended keys run commands, and what arrives on the line is shown.
#pragma once
#include <optional>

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

 private:
  bool passSteps();
  // False when the key ran a command (or was ignored): the pass ends there.
  bool handleKey(Key key);
  void typeText(ByteView text);
  void backspace();
  // Sent at once, or given to the row-25 line in split-screen operation.
  void sendOrCollect(ByteView text);
  void echoToPrinter(ByteView text);
  bool runIncoming();

  Session& session_;
  // A key that arrived while received data was shown: the next pass starts with it.
  std::optional<Key> interruptingKey_;
};

}  // namespace corvane
