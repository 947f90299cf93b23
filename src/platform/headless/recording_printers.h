// Printers for tests: what each printer received is kept in memory, with the opens,
// closes and width settings, and a printer can be made to fail.
#pragma once
#include <map>
#include <vector>

#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/printer.h"

namespace corvane {

// Names and widths behave as on the real printers: "LPT1:".."LPT3:" and "PRN:" in any
// case (kept upper-case), "|command" by its exact text, anything else BadFileName.
// Widths are kept per name, 80 until set, and an output takes the width its name has
// when it is opened; the line break goes in before a character that would stand past
// the width (255: never), and CR and LF start the count again.
class RecordingPrinters : public Printers {
 public:
  enum class Step { Open, Print, Close };
  struct Event {
    enum class Kind { Open, Close, Width };
    Kind kind;
    Micros time;
    Bytes name;       // the name under which it is kept: "LPT1:", "|lp"
    int columns = 0;  // Width: the width set
  };

  explicit RecordingPrinters(const Clock& clock) : clock_(clock) {}

  // Everything the printer of that name received (after the width rule), across opens.
  Bytes output(ByteView name) const;
  const std::vector<Event>& events() const { return events_; }
  // Outputs opened and not closed yet.
  int openCount() const { return openCount_; }
  void clear();

  // The next such step on any printer fails with the condition (once); the failed
  // step has no effect (an output that fails to close is closed all the same).
  void failNext(Step step, ErrorCondition c) { faults_[step] = c; }

  std::unique_ptr<PrinterOutput> openPrinter(ByteView name) override;
  void setPrinterWidth(ByteView name, int columns) override;

 private:
  friend class RecordedOutput;
  Bytes key(ByteView name) const;
  void maybeFail(Step step);

  const Clock& clock_;
  std::map<Bytes, Bytes> output_;
  std::map<Bytes, int> widths_;
  std::map<Step, ErrorCondition> faults_;
  std::vector<Event> events_;
  int openCount_ = 0;
};

}  // namespace corvane
