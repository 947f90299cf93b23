// What the remote side may print in a run. Sequences from the line print the screen
// and switch printer echo on; what that prints is counted against a limit (1 MB unless
// the command line says otherwise), and a printer command it starts is started for it
// again only a second later. Printing the user switches on is neither counted nor held
// back.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/clock.h"
#include "platform/printer.h"

namespace corvane {

inline constexpr std::uint64_t kDefaultRemotePrintLimit = 1024 * 1024;
// A printer command the remote side started is not started for it again sooner.
inline constexpr Micros kRemoteCommandInterval = 1'000'000;

struct RemotePrinting {
  std::uint64_t limit = kDefaultRemotePrintLimit;  // bytes in a run; 0: no limit
  std::uint64_t printed = 0;
  bool limitNoted = false;                 // row 25 has said that the limit is reached
  std::optional<Micros> lastCommandStart;  // when a request from the line last started a printer command

  bool spent() const { return limit != 0 && printed >= limit; }
  // Of `size` bytes to print, how many the limit still allows; they count as printed.
  std::size_t take(std::size_t size) {
    const std::uint64_t allowed = limit == 0 ? size : std::min<std::uint64_t>(size, limit - std::min(printed, limit));
    printed += allowed;
    return static_cast<std::size_t>(allowed);
  }
  // A printer command may be started for the remote side at `now`.
  bool mayStartCommand(Micros now) const {
    return !lastCommandStart || now - *lastCommandStart >= kRemoteCommandInterval;
  }
};

// Printing for the remote side: what its limit still allows goes on to the printer,
// the rest is dropped.
class RemotePrinterOutput : public PrinterOutput {
 public:
  RemotePrinterOutput(PrinterOutput& printer, RemotePrinting& allowance) : printer_(printer), allowance_(allowance) {}
  void printText(ByteView bytes) override {
    const std::size_t allowed = allowance_.take(bytes.size());
    if (allowed > 0) printer_.printText(bytes.substr(0, allowed));
  }
  void close() override { printer_.close(); }

 private:
  PrinterOutput& printer_;
  RemotePrinting& allowance_;
};

}  // namespace corvane
