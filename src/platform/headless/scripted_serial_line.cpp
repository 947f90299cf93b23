/*
 * Simulates a serial line in virtual time: scripted remote bytes wait in script_ by arrival time,
 * and service() moves the due ones into queue_ while the line is open. Sent bytes are logged in
 * sent_ and passed to the responder, which can script a reply. Runs of back-to-back bytes give
 * paced bytes, and sent ones under byte timing, their arrival times. A scripted loss cuts off
 * bytes due after it; closing the lost line clears the loss.
 */
#include "platform/headless/scripted_serial_line.h"

#include <algorithm>

namespace corvane {

namespace {

// Takes a one-shot fault, if one is set.
std::optional<ErrorCondition> take(std::optional<ErrorCondition>& fault) {
  auto c = fault;
  fault.reset();
  return c;
}

}  // namespace

void ScriptedSerialLine::deliver(Micros at, ByteView bytes) {
  if (!bytes.empty()) script_.emplace(at, Bytes(bytes));
}

void ScriptedSerialLine::deliverPaced(Micros at, ByteView bytes) {
  if (bytes.empty()) return;
  for (char c : bytes) script_.emplace(extend(remoteRun_, at), Bytes(1, c));
}

Micros ScriptedSerialLine::extend(Run& run, Micros at) {
  // A byte that comes once the run has ended starts a new one; otherwise it queues behind the
  // bytes before it.
  if (at >= endOf(run)) run = {at, 0};
  ++run.bytes;
  return endOf(run);
}

void ScriptedSerialLine::restartRuns() {
  // Called before the speed changes: moving each start to the old end keeps bytes already timed
  // from being reckoned at the new speed.
  transmitRun_ = {std::max(clock_.now(), endOf(transmitRun_)), 0};
  remoteRun_ = {endOf(remoteRun_), 0};
}

std::ostream& operator<<(std::ostream& out, const SentByte& sent) {
  return out << "{" << sent.time << " us, byte " << static_cast<int>(static_cast<unsigned char>(sent.byte)) << "}";
}

int ScriptedSerialLine::bitsPerByte() const {
  LineSpec settings = spec_.value_or(LineSpec{});
  return 1 + settings.dataBits + (settings.parity == 'N' ? 0 : 1) + settings.stopBits;
}

Micros ScriptedSerialLine::durationOf(std::size_t bytes) const {
  // Division comes last so that rounding does not add up: at 1200 baud and 10 bits, 3 bytes take
  // 25000 us, not 3 times 8333.
  return static_cast<Micros>(bytes) * bitsPerByte() * 1'000'000 / baud_;
}

void ScriptedSerialLine::waitUntil(Micros t) {
  if (idle_)
    corvane::waitUntil(*idle_, clock_, t);
  else
    clock_.advanceTo(t);
}

std::size_t ScriptedSerialLine::undelivered() const {
  std::size_t n = 0;
  for (const auto& [at, bytes] : script_) n += bytes.size();
  return n;
}

std::optional<Micros> ScriptedSerialLine::nextDelivery() const {
  if (!open_) return std::nullopt;
  // The program is woken for the loss, to find it at its next look at the queue.
  std::optional<Micros> next;
  if (lostAt_ && !lossTold_ && *lostAt_ > clock_.now()) next = lostAt_;
  if (script_.empty() || !wantsInput()) return next;
  const Micros first = script_.begin()->first;
  // A byte due after the loss can never arrive, so only the loss, if still ahead, counts here.
  if (lostAt_ && first > *lostAt_) return next;
  return next ? std::min(*next, first) : first;
}

Bytes ScriptedSerialLine::sentText() const {
  Bytes out;
  out.reserve(sent_.size());
  for (const auto& s : sent_) out += s.byte;
  return out;
}

void ScriptedSerialLine::openLine(ByteView spec) {
  LineEvent event{LineEvent::Kind::Open, clock_.now(), Bytes(spec), {}};
  // The checks that can fail come before the line's state changes, so a failed open leaves queue,
  // speed and open_ as they were; it is still recorded, with its condition.
  try {
    LineSpec parsed = parseLineSpec(spec);
    if (auto c = take(nextOpenFault_)) fail(*c, "scripted open failure");
    if (auto fault = deviceFaults_.find(parsed.devicePath); fault != deviceFaults_.end())
      fail(fault->second.condition, "scripted device failure: " + parsed.devicePath, fault->second.systemError);
    queue_.clear();
    restartRuns();
    transmitRun_ = {clock_.now(), 0};  // what was still going out went with the close
    spec_ = parsed;
    baud_ = parsed.baud;
    open_ = true;
  } catch (const Failure& f) {
    event.failure = f.condition();
    events_.push_back(event);
    throw;
  }
  events_.push_back(event);
}

void ScriptedSerialLine::closeLine() {
  if (!open_) return;
  open_ = false;
  queue_.clear();
  if (lost()) {
    // Bytes due up to the loss stay scripted for the next open.
    script_.erase(script_.upper_bound(*lostAt_), script_.end());
    lostAt_.reset();
    lossTold_ = false;
  }
  // What was still going out is not taken back from sent(), but the line is free.
  transmitRun_ = {clock_.now(), 0};
  record(LineEvent::Kind::Close);
}

void ScriptedSerialLine::requireOpen(const char* what) const {
  if (!open_) fail(ErrorCondition::BadFileNumber, std::string(what) + " on a line that is not open");
}

void ScriptedSerialLine::sendBytes(ByteView bytes) {
  requireOpen("send");
  if (lost()) failLineLost("scripted line lost: write");
  if (auto c = take(nextSendFault_)) fail(*c, "scripted send failure");
  // CTS is tried before DSR, and a wait of 0 ignores that signal. One that is down costs its full
  // wait and then fails, since `up` is a copy that is not looked at again.
  for (auto [up, waitMs] : {std::pair{cts_, spec_->ctsWaitMs}, std::pair{dsr_, spec_->dsrWaitMs}}) {
    if (up || waitMs == 0) continue;
    waitUntil(clock_.now() + static_cast<Micros>(waitMs) * 1000);
    fail(ErrorCondition::DeviceTimeout, "handshake signal stayed down");
  }
  if (bytes.empty()) return;
  Micros arrived = clock_.now();
  if (byteTiming_) {
    // `arrived` ends as the time of the last byte, which the responder gets for the whole batch.
    for (char c : bytes) sent_.push_back({arrived = extend(transmitRun_, clock_.now()), c});
  } else {
    for (char c : bytes) sent_.push_back({arrived, c});
  }
  if (responder_) responder_(bytes, arrived);
  // Bytes beyond the buffer go out before the send returns.
  if (byteTiming_) waitUntil(endOf(transmitRun_) - durationOf(kTransmitBuffer));
}

std::size_t ScriptedSerialLine::pendingCount() {
  if (auto c = take(nextPendingFault_)) fail(*c, "scripted receive failure");
  service();
  // The loss is reported once, and only after the bytes that came before it have been read.
  if (lost() && !lossTold_ && queue_.empty() && (script_.empty() || script_.begin()->first > *lostAt_)) {
    lossTold_ = true;
    failLineLost("scripted line lost: the device hung up");
  }
  return queue_.size();
}

std::size_t ScriptedSerialLine::freeSpace() {
  service();
  return queue_.freeSpace();
}

void ScriptedSerialLine::sendBreak() {
  requireOpen("break");
  record(LineEvent::Kind::Break);
  waitUntil(clock_.now() + ticksToMicros(3));
}

void ScriptedSerialLine::set450() {
  requireOpen("set450");
  restartRuns();
  baud_ = 450;
  record(LineEvent::Kind::Set450);
}

void ScriptedSerialLine::service() { serviceCount(); }

std::size_t ScriptedSerialLine::serviceCount() {
  std::size_t moved = 0;
  while (open_ && !script_.empty() && script_.begin()->first <= clock_.now() &&
         !(lostAt_ && script_.begin()->first > *lostAt_)) {
    Bytes& bytes = script_.begin()->second;
    std::size_t taken = queue_.push(bytes);
    moved += taken;
    if (taken < bytes.size()) {
      // The rest keeps its old time and its place at the front, and goes in when there is room.
      bytes.erase(0, taken);
      break;
    }
    script_.erase(script_.begin());
  }
  return moved;
}

}  // namespace corvane
