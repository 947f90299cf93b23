// The serial line of the headless platform with a scripted remote side: bytes the
// remote sends arrive at virtual times (scripted ahead, or answered by a responder to
// what the program sends), bytes the program sends are recorded with theirs, bytes can
// take their time at the line's speed, and every fault the real line can report can be
// made to happen.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/headless/virtual_clock.h"
#include "platform/idle.h"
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

// `time` is when the byte has reached the remote: the time of the send while bytes take
// no time on the line, the end of its last stop bit with byte timing.
struct SentByte {
  Micros time;
  char byte;
  bool operator==(const SentByte&) const = default;
};
std::ostream& operator<<(std::ostream& out, const SentByte& sent);

// Remote bytes move into the receive queue when their time has come, the line is open
// and the queue has room; what does not fit waits, as the kernel would hold it, so
// nothing is ever lost. Scripted bytes also wait while the line is closed. Closing
// discards the queue.
// Using a line that is not open (send, break, set450) is BadFileNumber.
class ScriptedSerialLine : public SerialLine {
 public:
  // Bytes sent with byte timing that have not gone out yet beyond this make sendBytes
  // wait for the line, as the real line waits for its device.
  static constexpr std::size_t kTransmitBuffer = 4096;

  // The clock moves on during a break, during a CTS/DSR wait that runs out and while
  // a send waits for the line. With `idle` (the platform's) these waits go through
  // it, so that keys and remote bytes due meanwhile are served; without, the clock is
  // simply moved on.
  explicit ScriptedSerialLine(VirtualClock& clock, Idle* idle = nullptr) : clock_(clock), idle_(idle) {}

  // --- the remote side
  // The bytes enter the queue together at `at`.
  void deliver(Micros at, ByteView bytes);
  void deliverNow(ByteView bytes) { deliver(clock_.now(), bytes); }
  // The remote sends the bytes one after the other at the line's speed and format:
  // the first starts at `at` (or once the remote's earlier paced bytes are through),
  // and each enters the queue when its last stop bit has arrived. Timed when called,
  // at the speed the line has then (see durationOf).
  void deliverPaced(Micros at, ByteView bytes);
  // When the remote's paced bytes scripted so far are all through.
  Micros remoteBusyUntil() const { return endOf(remoteRun_); }

  // Called with the bytes of each send of the program and the time the last of them
  // reaches the remote (see SentByte). It answers by scripting bytes (deliver,
  // deliverPaced) at that time or later. An empty function removes it.
  using Responder = std::function<void(ByteView bytes, Micros arrived)>;
  void setResponder(Responder responder) { responder_ = std::move(responder); }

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

  // --- line speed
  // Off at the start: bytes the program sends take no time and the transmitter is
  // always empty. On: each byte takes its time (durationOf) after the one before, the
  // transmitter is empty once the last has gone, and a send that leaves more than
  // kTransmitBuffer bytes still to go waits until they fit.
  void setByteTiming(bool on) { byteTiming_ = on; }
  bool byteTiming() const { return byteTiming_; }
  // The time n bytes take on the line: each has a start bit, the data bits, a parity
  // bit unless the parity is N, and the stop bits (10 bits for 300,E,7,1: 33.3 ms at
  // 300 bit/s). By the open line's settings, else the last opened, else 300,E,7,1;
  // after set450 at 450 bit/s.
  Micros durationOf(std::size_t bytes) const;

  // --- faults (each fires once unless said otherwise)
  // Every open of this device path ("/dev/ttyS1") fails so, until cleared; with the
  // errno value the real line would give for it (0: none).
  void failDevice(const std::string& devicePath, ErrorCondition c, int systemError = 0) {
    deviceFaults_[devicePath] = {c, systemError};
  }
  void clearDeviceFaults() { deviceFaults_.clear(); }
  void failNextOpen(ErrorCondition c) { nextOpenFault_ = c; }
  void failNextSend(ErrorCondition c) { nextSendFault_ = c; }
  void failNextPending(ErrorCondition c) { nextPendingFault_ = c; }
  // The device goes away at `at` (unplugged, its far end closed), as a tty that hangs
  // up: bytes scripted up to then still arrive, and once they have been taken the next
  // look at the queue fails as the line lost (Failure::lineLost), once; from `at` on
  // every send fails so. Bytes scripted for later never come. Closing the line ends it:
  // the line opened again works.
  void loseLineAt(Micros at) { lostAt_ = at; }
  // Whether the program watches the carrier now (a transfer runs); a tty has none to lose.
  bool carrierWatched() const { return carrierWatched_; }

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
  bool transmitterEmpty() override { return clock_.now() >= endOf(transmitRun_); }
  void sendBreak() override;
  void set450() override;
  void watchCarrier(bool on) override { carrierWatched_ = on; }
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
  // Bytes sent back to back from `start`: timed from there as one, so that the times
  // do not drift by rounding from send to send.
  struct Run {
    Micros start = 0;
    std::size_t bytes = 0;
  };
  Micros endOf(const Run& run) const { return run.start + durationOf(run.bytes); }
  // The time the next byte of the run starting or going on at `at` has gone through.
  Micros extend(Run& run, Micros at);
  // Before the speed or format changes: the runs go on from where they are.
  void restartRuns();
  void waitUntil(Micros t);
  int bitsPerByte() const;

  VirtualClock& clock_;
  Idle* idle_;
  Responder responder_;
  bool byteTiming_ = false;
  long baud_ = 300;
  Run transmitRun_, remoteRun_;
  ReceiveQueue queue_;
  std::multimap<Micros, Bytes> script_;
  bool open_ = false;
  bool cts_ = true, dsr_ = true;
  std::optional<LineSpec> spec_;
  struct DeviceFault {
    ErrorCondition condition;
    int systemError;
  };
  std::map<std::string, DeviceFault> deviceFaults_;
  std::optional<ErrorCondition> nextOpenFault_, nextSendFault_, nextPendingFault_;
  std::optional<Micros> lostAt_;
  bool lossTold_ = false;
  bool carrierWatched_ = false;
  bool lost() const { return lostAt_ && clock_.now() >= *lostAt_; }
  std::vector<LineEvent> events_;
  std::vector<SentByte> sent_;
};

}  // namespace corvane
