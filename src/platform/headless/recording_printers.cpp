/*
 * Stands in for printers by keeping their text, widths and events under the name key() gives, so
 * that "lpt1:" and "LPT1:" share one entry. openPrinter() hands out a RecordedOutput that writes
 * back into its RecordingPrinters, which must therefore outlive it. A fault set beforehand is
 * thrown from maybeFail() at the step it names.
 */
#include "platform/headless/recording_printers.h"

#include <string>

#include "platform/dos_path.h"
#include "platform/print_width.h"

namespace corvane {

class RecordedOutput : public PrinterOutput {
 public:
  RecordedOutput(RecordingPrinters& printers, Bytes name, int width)
      : printers_(printers), name_(std::move(name)), width_(width) {}
  ~RecordedOutput() override {
    // An output destroyed without close() leaves the open count right but records no Close event.
    if (open_) --printers_.openCount_;
  }

  void printText(ByteView bytes) override {
    if (!open_) fail(ErrorCondition::BadFileNumber, "printing to a closed printer");
    // Ahead of apply(), so a failed print adds nothing to the output.
    printers_.maybeFail(RecordingPrinters::Step::Print);
    width_.apply(bytes, printers_.output_[name_]);
  }

  void close() override {
    if (!open_) return;
    open_ = false;
    --printers_.openCount_;
    printers_.events_.push_back({RecordingPrinters::Event::Kind::Close, printers_.clock_.now(), name_});
    // Comes last, when the output already counts as closed; a second close() returns early instead
    // of failing again.
    printers_.maybeFail(RecordingPrinters::Step::Close);
  }

 private:
  RecordingPrinters& printers_;
  Bytes name_;
  PrintWidth width_;
  bool open_ = true;
};

Bytes RecordingPrinters::key(ByteView name) const {
  if (isPrinterCommand(name)) {
    // A bar followed by nothing but blanks is no command.
    if (name.find_first_not_of(' ', 1) == ByteView::npos) fail(ErrorCondition::BadFileName, "printer command missing");
    return Bytes(name);
  }
  Bytes upper = toUpper(name);
  if (upper == "LPT1:" || upper == "LPT2:" || upper == "LPT3:" || upper == "PRN:") return upper;
  // Any other name is a file the output goes to.
  (void)linuxPath(name);  // BadFileName for a name that is no file name either
  return Bytes(name);
}

void RecordingPrinters::maybeFail(Step step) {
  auto fault = faults_.find(step);
  if (fault == faults_.end()) return;
  // Copied before erase() makes the iterator invalid; erased before the throw, so the fault
  // strikes once.
  ErrorCondition c = fault->second;
  faults_.erase(fault);
  fail(c, "scripted printer failure");
}

Bytes RecordingPrinters::output(ByteView name) const {
  auto found = output_.find(key(name));
  return found == output_.end() ? Bytes() : found->second;
}

void RecordingPrinters::clear() {
  output_.clear();
  events_.clear();
}

std::unique_ptr<PrinterOutput> RecordingPrinters::openPrinter(ByteView name) {
  Bytes k;
  try {
    k = key(name);
  } catch (const Failure& failure) {
    fail(ErrorCondition::DeviceTimeout, failure.what());  // as the real printers: not ready
  }
  // Before the event and the count, so a failed open leaves neither.
  maybeFail(Step::Open);
  auto width = widths_.find(k);
  events_.push_back({Event::Kind::Open, clock_.now(), k});
  ++openCount_;
  return std::make_unique<RecordedOutput>(*this, k, width == widths_.end() ? PrintWidth::kDefault : width->second);
}

void RecordingPrinters::setPrinterWidth(ByteView name, int columns) {
  Bytes k = key(name);
  if (columns < 1 || columns > PrintWidth::kNoLimit)
    fail(ErrorCondition::IllegalFunctionCall, "printer width " + std::to_string(columns) + " outside 1-255");
  widths_[k] = columns;
  events_.push_back({Event::Kind::Width, clock_.now(), k, columns});
}

}  // namespace corvane
