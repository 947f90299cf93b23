// The serial line of the headless platform with a scripted remote side: bytes the
// remote sends arrive at virtual times, bytes the program sends are recorded with
// theirs, and every fault the real line can report can be made to happen.
#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/headless/virtual_clock.h"
#include "platform/line_spec.h"
#include "platform/receive_queue.h"
#include "platform/serial_line.h"

namespace corvane {

struct LineEvent {
  enum class Kind { Open, Close, Break, Set450 };
  Kind kind;
  Micros time;
  Bytes spec;                               // Open: the device text as passed
  std::optional<ErrorCondition> failure{};  // Open: the failure it ended in, if any
};

struct SentByte {
  Micros time;
  char byte;
  bool operator==(const SentByte&) const = default;
};

// Remote bytes move into the receive queue when their time has come, the line is open
// and the queue has room; what does not fit waits, as the kernel would hold it, so
// nothing is ever lost. Scripted bytes also wait while the line is closed. Closing
// discards the queue.
// Using a line that is not open (send, break, set450) is BadFileNumber.
class ScriptedSerialLine : public SerialLine {
 public:
  // The clock moves on during a break and during a CTS/DSR wait that runs out.
  explicit ScriptedSerialLine(VirtualClock& clock) : clock_(clock) {}

  // --- the remote side
  void deliver(Micros at, ByteView bytes);
  void deliverNow(ByteView bytes) { deliver(clock_.now(), bytes); }
  // Scripted bytes not yet in the receive queue (due or not).
  std::size_t undelivered() const;
  // The time of the next scripted bytes, when they could enter the queue (the line is
  // open and the queue has room); none otherwise.
  std::optional<Micros> nextDelivery() const;
  // The remote's handshake signals, both up at the start. A send while one is down
  // waits the time the line's options give for it ("CS" alone: no wait, sent anyway)
  // and then fails with DeviceTimeout.
  void setClearToSend(bool up) { cts_ = up; }
  void setDataSetReady(bool up) { dsr_ = up; }

  // --- faults (each fires once unless said otherwise)
  // Every open of this device path ("/dev/ttyS1") fails so, until cleared.
  void failDevice(const std::string& devicePath, ErrorCondition c) { deviceFaults_[devicePath] = c; }
  void clearDeviceFaults() { deviceFaults_.clear(); }
  void failNextOpen(ErrorCondition c) { nextOpenFault_ = c; }
  void failNextSend(ErrorCondition c) { nextSendFault_ = c; }
  void failNextPending(ErrorCondition c) { nextPendingFault_ = c; }

  // --- what the program did
  const std::vector<LineEvent>& events() const { return events_; }
  const std::vector<SentByte>& sent() const { return sent_; }
  Bytes sentText() const;
  void clearSent() { sent_.clear(); }
  bool dtr() const { return open_; }
  // The parsed specification of the open line (the last one opened once closed).
  const std::optional<LineSpec>& spec() const { return spec_; }
  std::size_t queued() const { return queue_.size(); }

  // --- SerialLine
  void openLine(ByteView spec) override;
  void closeLine() override;
  bool isOpen() const override { return open_; }
  void sendBytes(ByteView bytes) override;
  std::size_t pendingCount() override;
  Bytes receiveBytes(std::size_t n) override { return queue_.pop(n); }
  std::size_t freeSpace() override;
  bool transmitterEmpty() override { return true; }
  void sendBreak() override;
  void set450() override;
  int descriptor() const override { return -1; }
  bool wantsInput() const override { return open_ && queue_.freeSpace() > 0; }
  bool wantsOutput() const override { return false; }
  // Moves the bytes whose time has come into the queue, as far as they fit.
  void service() override;
  // The same, answering how many bytes moved.
  std::size_t serviceCount();

 private:
  void requireOpen(const char* what) const;
  void record(LineEvent::Kind kind) { events_.push_back({kind, clock_.now(), {}, {}}); }

  VirtualClock& clock_;
  ReceiveQueue queue_;
  std::multimap<Micros, Bytes> script_;
  bool open_ = false;
  bool cts_ = true, dsr_ = true;
  std::optional<LineSpec> spec_;
  std::map<std::string, ErrorCondition> deviceFaults_;
  std::optional<ErrorCondition> nextOpenFault_, nextSendFault_, nextPendingFault_;
  std::vector<LineEvent> events_;
  std::vector<SentByte> sent_;
};

}  // namespace corvane
