#include "platform/headless/scripted_serial_line.h"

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

std::size_t ScriptedSerialLine::undelivered() const {
  std::size_t n = 0;
  for (const auto& [at, bytes] : script_) n += bytes.size();
  return n;
}

std::optional<Micros> ScriptedSerialLine::nextDelivery() const {
  if (script_.empty() || !wantsInput()) return std::nullopt;
  return script_.begin()->first;
}

Bytes ScriptedSerialLine::sentText() const {
  Bytes out;
  out.reserve(sent_.size());
  for (const auto& s : sent_) out += s.byte;
  return out;
}

void ScriptedSerialLine::openLine(ByteView spec) {
  LineEvent event{LineEvent::Kind::Open, clock_.now(), Bytes(spec), {}};
  try {
    LineSpec parsed = parseLineSpec(spec);
    if (auto c = take(nextOpenFault_)) fail(*c, "scripted open failure");
    if (auto fault = deviceFaults_.find(parsed.devicePath); fault != deviceFaults_.end())
      fail(fault->second, "scripted device failure: " + parsed.devicePath);
    queue_.clear();
    spec_ = parsed;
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
  record(LineEvent::Kind::Close);
}

void ScriptedSerialLine::requireOpen(const char* what) const {
  if (!open_) fail(ErrorCondition::BadFileNumber, std::string(what) + " on a line that is not open");
}

void ScriptedSerialLine::sendBytes(ByteView bytes) {
  requireOpen("send");
  if (auto c = take(nextSendFault_)) fail(*c, "scripted send failure");
  for (auto [up, waitMs] : {std::pair{cts_, spec_->ctsWaitMs}, std::pair{dsr_, spec_->dsrWaitMs}}) {
    if (up || waitMs == 0) continue;
    clock_.advanceBy(static_cast<Micros>(waitMs) * 1000);
    fail(ErrorCondition::DeviceTimeout, "handshake signal stayed down");
  }
  for (char c : bytes) sent_.push_back({clock_.now(), c});
}

std::size_t ScriptedSerialLine::pendingCount() {
  if (auto c = take(nextPendingFault_)) fail(*c, "scripted receive failure");
  service();
  return queue_.size();
}

std::size_t ScriptedSerialLine::freeSpace() {
  service();
  return queue_.freeSpace();
}

void ScriptedSerialLine::sendBreak() {
  requireOpen("break");
  record(LineEvent::Kind::Break);
  clock_.advanceBy(ticksToMicros(3));
}

void ScriptedSerialLine::set450() {
  requireOpen("set450");
  record(LineEvent::Kind::Set450);
}

void ScriptedSerialLine::service() { serviceCount(); }

std::size_t ScriptedSerialLine::serviceCount() {
  std::size_t moved = 0;
  while (open_ && !script_.empty() && script_.begin()->first <= clock_.now()) {
    Bytes& bytes = script_.begin()->second;
    std::size_t taken = queue_.push(bytes);
    moved += taken;
    if (taken < bytes.size()) {
      bytes.erase(0, taken);
      break;
    }
    script_.erase(script_.begin());
  }
  return moved;
}

}  // namespace corvane
