/*
 * Plays a dial-up modem: the line hands sent bytes to received(), which gathers them into command
 * lines or, once a dial has connected, keeps them as data. Answers go back through the same line
 * as paced bytes, at times counted from the arrival of the bytes sent.
 */
#include "platform/headless/hayes_modem.h"

#include <algorithm>
#include <cctype>

namespace corvane {

namespace {

// Only `text` is upper-cased, so `prefix` must be given in capitals.
bool startsWith(const Bytes& text, const char* prefix) {
  for (std::size_t i = 0; prefix[i]; ++i)
    if (i >= text.size() || std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

HayesModem::HayesModem(ScriptedSerialLine& line) : line_(line) {
  line_.setResponder([this](ByteView bytes, Micros at) { received(bytes, at); });
}

HayesModem::~HayesModem() { line_.setResponder({}); }

void HayesModem::received(ByteView bytes, Micros at) {
  // The echo starts as the first byte has arrived; echo and answers keep their order,
  // since the remote's paced bytes queue up behind each other.
  const Micros first = line_.byteTiming() ? at - line_.durationOf(bytes.size() - 1) : at;
  for (char c : bytes) {
    if (onLine_) {
      data_ += c;
      // The count carries over from one send to the next; any other byte resets it.
      pluses_ = c == '+' ? pluses_ + 1 : 0;
      if (pluses_ == 3) {
        pluses_ = 0;
        onLine_ = false;
        answer("OK", at + kEscapeGuard);
      }
      continue;
    }
    if (echo_) line_.deliverPaced(first, Bytes(1, c));
    if (c == '\n') continue;
    if (c != '\r') {
      pending_ += c;
      continue;
    }
    Bytes text = std::move(pending_);
    pending_.clear();
    if (startsWith(text, "AT")) command(text, at);
  }
}

void HayesModem::command(const Bytes& text, Micros at) {
  commands_.push_back(text);
  if (!startsWith(text, "ATD")) {
    answer("OK", at + kCommandDelay);
    return;
  }
  ++dials_;
  Bytes result = "NO CARRIER";
  // dials_ is already counted up: with two results, dial 3 takes index min(3, 2) - 1 = 1, the
  // last.
  if (!dialResults_.empty()) result = dialResults_[std::min(dials_, dialResults_.size()) - 1];
  answer(result, at + kDialDelay);
  if (startsWith(result, "CONNECT")) onLine_ = true;
}

void HayesModem::answer(ByteView result, Micros at) { line_.deliverPaced(at, "\r\n" + Bytes(result) + "\r\n"); }

}  // namespace corvane
