// The serial line on a Linux tty device through termios: non-blocking, raw, with the
// receive queue filled from the descriptor and an output buffer that never drops bytes.
// Its waits (CTS/DSR, output the device does not take, the break) go through the
// program's idle wait, so that the screen is drawn and signals are served meanwhile.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/device_lock_file.h"
#include "platform/flow_control.h"
#include "platform/idle.h"
#include "platform/line_spec.h"
#include "platform/receive_queue.h"
#include "platform/serial_line.h"

namespace corvane {

// The termios c_cflag bits (CSIZE, PARENB, PARODD, CMSPAR, CSTOPB) for the data bits,
// parity and stop bits of spec.
unsigned lineFormatFlags(const LineSpec& spec);

class TermiosSerialLine final : public SerialLine {
 public:
  // Output waiting in the program beyond this makes sendBytes wait for the device.
  static constexpr std::size_t kOutputLimit = 4096;
  // sendBytes gives up (DeviceTimeout, bytes kept) when the device takes nothing this long.
  static constexpr Micros kStalledOutput = 10'000'000;

  // The queue is topped up from the device only once fewer bytes than this wait in it:
  // then in one go, as far as it holds. So a burst costs one read per queueful, and the
  // queue is nearly full only when the device holds more: the sender is ahead.
  static constexpr std::size_t kRefillBelow = 255;

  // With a lock directory, the device is held for this program alone while it is open
  // (the lock file there, flock and TIOCEXCL), and one another program holds is refused
  // (DeviceInUse); without one, the device is opened as it is.
  TermiosSerialLine(const Clock& clock, Idle& idle, std::optional<std::string> lockDirectory = std::nullopt)
      : clock_(clock), idle_(idle) {
    if (lockDirectory) lockFile_.emplace(std::move(*lockDirectory));
  }
  ~TermiosSerialLine() override { closeLine(); }
  TermiosSerialLine(const TermiosSerialLine&) = delete;
  TermiosSerialLine& operator=(const TermiosSerialLine&) = delete;

  void openLine(ByteView spec) override;
  void closeLine() override;
  bool isOpen() const override { return fd_ >= 0; }
  void sendBytes(ByteView bytes) override;
  std::size_t pendingCount() override;
  Bytes receiveBytes(std::size_t n) override;
  std::size_t freeSpace() override;
  bool transmitterEmpty() override;
  void discardUnsent() override;
  void sendBreak() override;
  void set450() override;

  // The driver's flow control from the next open on (none until set).
  void setFlowControl(FlowControl flow) { flow_ = flow; }
  Bytes flowControlText() const override;

  int descriptor() const override { return fd_; }
  bool wantsInput() const override;
  bool wantsOutput() const override { return queuedOutput() > 0; }
  void service() override;

 private:
  static void configure(int fd, const LineSpec& spec, bool hasModemLines, FlowControl flow);
  void requireOpen(const char* operation) const;
  // Reads what the queue has room for; a read fault is recorded, not thrown.
  void topUp();
  void checkOverrun();
  // Writes what the device takes now; a write fault is recorded, not thrown.
  void flushOutput();
  void throwWriteFault();
  void waitForSignal(int signal, int waitMs, const char* name);
  void waitForOutputRoom();
  std::size_t queuedOutput() const { return output_.size() - outputStart_; }

  const Clock& clock_;
  Idle& idle_;
  int fd_ = -1;
  std::optional<DeviceLockFile> lockFile_;  // set: the device is locked while open
  LineSpec spec_;
  ReceiveQueue queue_;
  Bytes output_;
  std::size_t outputStart_ = 0;
  FlowControl flow_ = FlowControl::None;
  bool hasModemLines_ = false;
  bool hasCounters_ = false;
  unsigned long lostSoFar_ = 0;  // the driver's overrun counts at the last check
  // A read or write fault means the device is gone: each is reported as the line lost
  // (Failure::lineLost), the read fault once, after the bytes that came before it.
  bool readStopped_ = false;     // after a read fault, until the line is opened again
  bool readFaultPending_ = false;
  std::string readFault_;
  std::string writeFault_;  // not empty: a write failed and sendBytes has yet to say so
};

}  // namespace corvane
