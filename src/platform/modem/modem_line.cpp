/*
 * Plays a modem between the program's serial line and a TCP connection. Output goes from sendBytes
 * onto the wire fromProgram_, and from there either to the command line or, when on line, through
 * the telnet codec to the socket. Input goes from the socket through the codec onto the wire
 * toProgram_, then into queue_, where receiveBytes takes it. A dial moves phase_ from LookingUp
 * over Connecting and Answering to Connected, and dropConnection brings it back to Idle. pump()
 * drives all of this, so the line's public calls run it before they judge what is waiting.
 */
#include "platform/modem/modem_line.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/failure.h"

namespace corvane {

namespace {

constexpr Micros kSecond = 1'000'000;
constexpr const char* kCarrierLost = "the built-in modem lost the carrier: the host closed the connection";

struct DialTarget {
  std::string host, port;
};

bool hostCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'; }

// "host", "host:port", "[v6 address]:port", or a bare v6 address; none when malformed.
std::optional<DialTarget> parseTarget(ByteView text) {
  DialTarget target;
  ByteView portText;
  // The text must not be empty, as front() is read at once; runCommands refuses an empty dial text
  // before it calls dial.
  if (text.front() == '[') {
    const auto close = text.find(']');
    if (close == ByteView::npos) return std::nullopt;
    target.host = Bytes(text.substr(1, close - 1));
    ByteView rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      portText = rest.substr(1);
    }
    for (char c : target.host)
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return std::nullopt;
  } else {
    const auto colon = text.find(':');
    // Just one colon separates host and port. With two or more the whole text is taken as a v6
    // address, so "::1" has no port and a port after such an address needs the brackets.
    const bool oneColon = colon != ByteView::npos && text.find(':', colon + 1) == ByteView::npos;
    target.host = Bytes(oneColon ? text.substr(0, colon) : text);
    if (oneColon) portText = text.substr(colon + 1);
    for (char c : target.host)
      if (!hostCharacter(c) && !(c == ':' && !oneColon)) return std::nullopt;
  }
  if (target.host.empty()) return std::nullopt;
  if (portText.empty()) {
    target.port = std::to_string(ModemLine::kDefaultPort);
    return target;
  }
  // Five digits at most keep std::stoi within int: 99999 converts and is then refused by the range
  // check.
  if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int port = std::stoi(Bytes(portText));
  if (port < 1 || port > 65535) return std::nullopt;
  // Writing the number anew drops leading zeros, so "00023" becomes the "23" that dial compares
  // with.
  target.port = std::to_string(port);
  return target;
}

}  // namespace

ModemLine::~ModemLine() { dropConnection(); }

void ModemLine::openLine(ByteView text) {
  closeLine();
  LineSpec spec = parseLineSpec(text);
  if (!spec.builtInModem) fail(ErrorCondition::BadFileName, "not the built-in modem: " + Bytes(text));
  if (spec.dataBits < 5) fail(ErrorCondition::BadFileName, "the built-in modem refuses the line settings: 4 data bits");
  spec_ = spec;
  // The mask keeps the low data bits: 7 data bits give 0x7F, 8 give 0xFF.
  dataMask_ = static_cast<char>((1u << spec.dataBits) - 1);
  fromProgram_.setSpeed(spec.baud);
  toProgram_.setSpeed(spec.baud);
  queue_.clear();
  open_ = true;
  // This must come after open_ is set and the queue is cleared: toProgram discards text while the
  // line is closed.
  toProgram(noCarrierOnOpen_);
  noCarrierOnOpen_.clear();
}

void ModemLine::closeLine() {
  if (!open_) return;
  open_ = false;
  queue_.clear();
  fromProgram_.clear();
  toProgram_.clear();
  commandLine_.clear();
  sawA_ = false;
  carrierLoss_ = CarrierLoss::None;
  // Dropping DTR hangs up; the modem's word for it arrives once the port is open again.
  if (phase_ != Phase::Idle) {
    dropConnection();
    // The text is made now, with the settings in force at the close, and kept for openLine, since
    // a closed line accepts none.
    noCarrierOnOpen_ = resultText(ModemResult::NoCarrier, settings_);
  }
}

void ModemLine::requireOpen(const char* operation) const {
  if (!open_) fail(ErrorCondition::BadFileNumber, std::string(operation) + ": the serial line is not open");
}

// Puts all the bytes on the wire, then waits until no more than kOutputLimit of them are left
// there. Each shrinking of the backlog starts the time-out again, so a slow peer is tolerated and
// only one that takes nothing fails. If the carrier goes while it is being watched, peerGone
// empties the wire, the loop ends, and the next call reports the loss.
void ModemLine::sendBytes(ByteView bytes) {
  requireOpen("send");
  // What a transfer sends after the carrier is gone must not reach the modem's commands.
  if (carrierLoss_ != CarrierLoss::None) failLineLost(kCarrierLost);
  if (bytes.empty()) return;
  Bytes masked(bytes);
  for (char& c : masked) c &= dataMask_;
  fromProgram_.push(masked, clock_.now());
  pump();
  Micros lastProgress = clock_.now();
  while (fromProgram_.size() > kOutputLimit) {
    const std::size_t before = fromProgram_.size();
    idle_.idle(lastProgress + kStalledOutput);
    pump();
    const Micros now = clock_.now();
    if (fromProgram_.size() < before)
      lastProgress = now;
    else if (now - lastProgress >= kStalledOutput)
      fail(ErrorCondition::DeviceTimeout, "the built-in modem's peer has taken nothing for 10 seconds");
  }
}

std::size_t ModemLine::pendingCount() {
  if (!open_) return 0;
  pump();
  // The loss comes after every byte the host sent before it.
  if (carrierLoss_ == CarrierLoss::Untold && queue_.empty() && toProgram_.empty()) {
    // The failure is raised here only once; later calls return the count again, while sendBytes
    // goes on failing until the watch ends or the line is closed.
    carrierLoss_ = CarrierLoss::Told;
    failLineLost(kCarrierLost);
  }
  return queue_.size();
}

void ModemLine::watchCarrier(bool on) {
  watchingCarrier_ = on;
  if (on) return;
  // The transfer ended before it heard of the loss: the modem's word, as outside one.
  if (carrierLoss_ == CarrierLoss::Untold && open_) result(ModemResult::NoCarrier);
  carrierLoss_ = CarrierLoss::None;
}

Bytes ModemLine::receiveBytes(std::size_t n) {
  pump();
  return queue_.pop(n);
}

std::size_t ModemLine::freeSpace() {
  pump();
  return queue_.freeSpace();
}

bool ModemLine::transmitterEmpty() {
  pump();
  // Bytes still being gathered are pushed out here, or the caller would wait out the gathering
  // time for them.
  writePeer();
  return fromProgram_.empty() && telnet_.forPeer().empty();
}

void ModemLine::sendBreak() {
  requireOpen("break");
  if (phase_ == Phase::Connected && online_) {
    // The time is stamped before the break is added, because only an empty buffer starts a new
    // gathering period.
    if (telnet_.forPeer().empty()) forPeerSince_ = clock_.now();
    telnet_.sendBreak();
    writePeer();
  }
  waitUntil(idle_, clock_, clock_.now() + ticksToMicros(3));
}

void ModemLine::set450() {
  requireOpen("set450");
  // Only the pacing of both directions changes; the next openLine sets the speeds from its line
  // settings again.
  fromProgram_.setSpeed(450);
  toProgram_.setSpeed(450);
}

int ModemLine::descriptor() const {
  if (phase_ == Phase::LookingUp) return lookup_.descriptor();
  return socket_;
}

bool ModemLine::wantsInput() const {
  if (phase_ == Phase::LookingUp) return true;
  return wantsPeer();
}

// Reading stops while the program is behind, which leaves the rest in the socket and lets TCP slow
// the host. It stops in command mode too, so data that arrives after the escape waits there until
// ATO.
bool ModemLine::wantsPeer() const {
  return phase_ == Phase::Connected && online_ && toProgram_.size() < kHeldFromPeer && queue_.size() < kRefillBelow &&
         telnet_.decodable() > 0;
}

bool ModemLine::wantsOutput() const {
  // A socket that is connecting becomes writable when the attempt ends, whether it succeeded or
  // failed.
  return phase_ == Phase::Connecting || (phase_ == Phase::Connected && !telnet_.forPeer().empty());
}

std::optional<Micros> ModemLine::serviceDeadline() const {
  std::optional<Micros> due;
  auto consider = [&due](std::optional<Micros> t) {
    if (t && (!due || *t < *due)) due = t;
  };
  // Bytes that pump could not take now must not count: with no room in the codec, a time already
  // due would wake the wait over and over for nothing. The queue check below does the same for the
  // other direction.
  if (phase_ != Phase::Connected || telnet_.encodable() > 0) consider(fromProgram_.nextDue());
  if (queue_.freeSpace() > 0) consider(toProgram_.nextDue());
  if (phase_ == Phase::LookingUp || phase_ == Phase::Connecting) consider(dialDeadline_);
  if (phase_ == Phase::Answering) consider(answerAt_);
  if (escapeCount_ == 3) consider(escapeAt_ + settings_.registers[ModemSettings::kGuardTime] * kSecond / 50);
  // What waits for the peer is not a deadline: the wait watches the socket (wantsOutput),
  // and one that is full wakes nobody until it takes more.
  return due;
}

// Advances everything that is due, without waiting. The steps are in the order of a dial, so one
// call can carry it from a finished lookup to CONNECT. Each phase is tested again after a step
// that may have changed it, so that a dial already settled is not timed out as well.
void ModemLine::pump() {
  Micros now = clock_.now();
  if (phase_ == Phase::LookingUp) {
    if (lookup_.descriptor() >= 0) lookupDone(now);
    if (phase_ == Phase::LookingUp && now >= dialDeadline_) dialOutcome(ModemResult::NoAnswer);
  }
  if (phase_ == Phase::Connecting) {
    connectDone(now);
    if (phase_ == Phase::Connecting && now >= dialDeadline_) dialOutcome(ModemResult::NoAnswer);
  }
  if (phase_ == Phase::Answering && now >= answerAt_) {
    if (outcome_ == ModemResult::Connect) {
      phase_ = Phase::Connected;
      online_ = true;
      escapeCount_ = 0;
      // The escape needs a silence before it, and the silence is counted from CONNECT on.
      lastFromProgram_ = now;
      result(ModemResult::Connect);
    } else {
      phase_ = Phase::Idle;
      result(outcome_);
    }
  }
  // On line, no more than what fits for the peer: the rest waits on the wire.
  if (const std::size_t most = phase_ == Phase::Connected ? telnet_.encodable() : Bytes::npos; most > 0) {
    Bytes bytes = fromProgram_.take(now, most);
    if (!bytes.empty()) fromProgram(bytes, now);
  }
  if (phase_ == Phase::Connected) {
    if (peerOutputDue(now)) writePeer();
    if (wantsPeer()) readPeer();
  }
  // This follows the program's bytes on purpose: a character that has just arrived clears
  // escapeCount_ first, so the guard time after the third escape character is a real silence. Only
  // online_ falls; the phase stays Connected, which is what lets ATO go back.
  if (escapeCount_ == 3 && now - escapeAt_ >= settings_.registers[ModemSettings::kGuardTime] * kSecond / 50) {
    escapeCount_ = 0;
    online_ = false;
    result(ModemResult::Ok);
  }
  if (open_ && queue_.freeSpace() > 0) {
    // Being last, this step also delivers what the steps above produced. No more is taken than the
    // queue has room for, and the rest stays on the wire in order.
    Bytes arrived = toProgram_.take(now, queue_.freeSpace());
    queue_.push(arrived);
  }
}

void ModemLine::service() {
  pump();
  writePeer();  // the program waits: nothing is gathered any longer
}

void ModemLine::gatherForPeer(ByteView data, Micros now) {
  if (telnet_.forPeer().empty()) forPeerSince_ = now;
  telnet_.encode(data);
  if (peerOutputDue(now)) writePeer();
}

bool ModemLine::peerOutputDue(Micros now) const {
  const std::size_t waiting = telnet_.forPeer().size();
  // Small output waits up to kGatherOutput so that single characters travel together, and a large
  // amount goes at once. While the peer is blocked the size no longer counts, and as writePeer
  // restarts the time, new bytes do not cause a futile send each.
  return waiting > 0 && (now - forPeerSince_ >= kGatherOutput || (!peerBlocked_ && waiting >= kGatherAtMost));
}

void ModemLine::fromProgram(ByteView bytes, Micros now) {
  Bytes data;
  // The state is looked at for each character, since one may change it: the CR that ends an ATO
  // line makes the characters after it data for the host.
  for (char c : bytes) {
    if (dialing()) {
      // A character typed while the modem dials gives the dial up.
      dialFailed(ModemResult::NoCarrier);
      continue;
    }
    if (phase_ == Phase::Connected && online_) {
      onlineByte(c, now);
      data += c;
    } else {
      commandByte(c);
    }
  }
  if (!data.empty() && phase_ == Phase::Connected) gatherForPeer(data, now);
}

// Follows the escape sequence; its characters are still sent to the host as data. With the factory
// registers, a "+" after a second of silence counts 1, and two more, each less than a second after
// the one before, make 3. A fourth, a late one or another character sets the count to 0. A value
// above 127 in the escape register turns the escape off.
void ModemLine::onlineByte(char c, Micros now) {
  const Micros guard = settings_.registers[ModemSettings::kGuardTime] * kSecond / 50;
  const int escape = settings_.registers[ModemSettings::kEscapeCharacter];
  const bool isEscape = escape <= 127 && static_cast<unsigned char>(c) == escape;
  if (isEscape && escapeCount_ == 0 && now - lastFromProgram_ >= guard) {
    escapeCount_ = 1;
  } else if (isEscape && escapeCount_ > 0 && escapeCount_ < 3 && now - escapeAt_ < guard) {
    ++escapeCount_;
  } else {
    escapeCount_ = 0;
  }
  escapeAt_ = now;
  lastFromProgram_ = now;
}

void ModemLine::commandByte(char c) {
  // The echo goes first, so the typed CR comes before the result and an "ATE0" is still echoed
  // itself.
  if (settings_.echo) toProgram(ByteView(&c, 1));
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const char cr = static_cast<char>(settings_.registers[ModemSettings::kCarriageReturn]);
  const char backspace = static_cast<char>(settings_.registers[ModemSettings::kBackspace]);
  if (!sawA_) {
    // Everything before "AT" is not a command: a modem waits for the attention.
    if (commandLine_ == "A" && upper == 'T') {
      sawA_ = true;
      commandLine_.clear();
    } else {
      // An A always starts afresh, so "AAT" is recognised as well; the T is accepted in either
      // case.
      commandLine_ = upper == 'A' ? "A" : "";
    }
    return;
  }
  if (c == cr) {
    sawA_ = false;
    // The line is moved to a local that outlives runCommands, because the dial text passed to dial
    // is a view into it.
    Bytes line = std::move(commandLine_);
    commandLine_.clear();
    // The buffer stops growing at 256 characters, one more than is allowed, which is enough to
    // tell here that the line was too long.
    if (line.size() > 255) {
      result(ModemResult::Error);
      return;
    }
    CommandOutcome outcome = runCommands(line, settings_, *this);
    toProgram(outcome.information);
    if (outcome.result) result(*outcome.result);
  } else if (c == backspace || c == '\x7f') {
    if (!commandLine_.empty()) commandLine_.pop_back();
  } else if (commandLine_.size() <= 255) {
    commandLine_ += c;
  }
}

void ModemLine::toProgram(ByteView bytes) {
  if (!open_ || bytes.empty()) return;
  // Nothing to hold back and nothing ahead of them: straight into the queue.
  if (!toProgram_.paced() && toProgram_.empty()) bytes.remove_prefix(queue_.push(bytes));
  if (!bytes.empty()) toProgram_.push(bytes, clock_.now());
}

void ModemLine::result(ModemResult r) {
  toProgram(resultText(r, settings_, r == ModemResult::Connect ? fromProgram_.speed() : 0));
}

void ModemLine::dial(ByteView text) {
  // The old connection goes first, even if the new dial text then turns out to be malformed.
  dropConnection();
  const std::optional<DialTarget> target = parseTarget(text);
  if (!target) {
    result(ModemResult::Error);
    return;
  }
  host_ = target->host;
  port_ = target->port;
  telnet_ = TelnetCodec(port_ == "23" ? TelnetCodec::Mode::Telnet : TelnetCodec::Mode::Undecided);
  if (!lookup_.start(host_, port_)) {
    result(ModemResult::NoCarrier);
    return;
  }
  phase_ = Phase::LookingUp;
  const Micros now = clock_.now();
  // One deadline covers the lookup and the attempts at all addresses together. A register value of
  // 0 still allows one second.
  dialDeadline_ = now + std::max(1, settings_.registers[ModemSettings::kConnectWait]) * kSecond;
  const Micros dialToneWait = settings_.registers[ModemSettings::kDialToneWait] * kSecond;
  const Micros characters = kAnswerAfterCharacters * PacedWire::kBitsPerByte * kSecond / toProgram_.speed();
  // The answer is held back for the longer of the two waits, however fast the host was: with the
  // dial tone register at its factory 2, that is at least two seconds.
  answerAt_ = toProgram_.idleAt(now) + std::max(dialToneWait, characters);
}

void ModemLine::lookupDone(Micros now) {
  std::optional<std::vector<SocketAddress>> answer = lookup_.answer();
  // No answer yet leaves the phase as it is, and the next pump asks again; an empty answer is a
  // finished lookup without addresses.
  if (!answer) return;
  if (answer->empty()) {
    dialOutcome(ModemResult::NoCarrier);  // no such host
    return;
  }
  addresses_ = std::move(*answer);
  nextAddress_ = 0;
  refused_ = false;
  connectNext(now);
}

// Tries the addresses in turn, each once, until one connects or is under way. A refusal is
// remembered across them, so when one address refuses and the next is unreachable the result is
// BUSY, not NO CARRIER.
void ModemLine::connectNext(Micros now) {
  while (nextAddress_ < addresses_.size()) {
    const SocketAddress& a = addresses_[nextAddress_++];
    int fd = ::socket(a.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&a.address), a.length);
    if (r == 0 || errno == EINPROGRESS) {
      socket_ = fd;
      phase_ = Phase::Connecting;
      if (r == 0) connectDone(now);
      return;
    }
    // errno is read before close, which may overwrite it.
    if (errno == ECONNREFUSED) refused_ = true;
    ::close(fd);
  }
  dialOutcome(refused_ ? ModemResult::Busy : ModemResult::NoCarrier);
}

void ModemLine::connectDone(Micros now) {
  pollfd p{socket_, POLLOUT, 0};
  // Zero means the attempt is still under way. Readiness alone does not mean success, so SO_ERROR
  // is asked for below.
  if (::poll(&p, 1, 0) <= 0) return;
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (error != 0) {
    if (error == ECONNREFUSED) refused_ = true;
    ::close(socket_);
    socket_ = -1;
    connectNext(now);
    return;
  }
  // Output is already gathered before it is sent, so TCP's own holding back of small segments
  // would only add delay.
  int one = 1;
  ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  dialOutcome(ModemResult::Connect);
}

// Stores the outcome for pump to tell. On success the socket stays open but is not read until the
// phase is Connected, so the host's first bytes come after CONNECT.
void ModemLine::dialOutcome(ModemResult r) {
  if (r != ModemResult::Connect) {
    lookup_.cancel();
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
  }
  outcome_ = r;
  // Told at answerAt_, or at once when the outcome took longer than that.
  phase_ = Phase::Answering;
}

void ModemLine::dialFailed(ModemResult r) {
  // The drop comes first, so that the phase is Idle and the characters that follow are taken as
  // commands.
  dropConnection();
  result(r);
}

void ModemLine::readPeer() {
  char buffer[4096];
  // No more than the answers to it can fit in what waits for the peer.
  while (phase_ == Phase::Connected && toProgram_.size() < kHeldFromPeer && telnet_.decodable() > 0) {
    ssize_t n = ::recv(socket_, buffer, std::min(sizeof buffer, telnet_.decodable()), 0);
    if (n > 0) {
      const std::size_t waiting = telnet_.forPeer().size();
      Bytes data = telnet_.decode(ByteView(buffer, static_cast<std::size_t>(n)));
      if (dataMask_ != '\xff')
        for (char& c : data) c &= dataMask_;
      toProgram(data);
      if (telnet_.forPeer().size() > waiting) {
        if (waiting == 0) forPeerSince_ = clock_.now();
        writePeer();  // answers are not gathered
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // This is reached for an orderly close (0) as well as for other errors. The phase is Idle
    // afterwards, which ends the loop.
    peerGone();
  }
}

void ModemLine::writePeer() {
  while (phase_ == Phase::Connected && !telnet_.forPeer().empty()) {
    const ByteView waiting = telnet_.forPeer();
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would by
    // default end the program.
    ssize_t n = ::send(socket_, waiting.data(), waiting.size(), MSG_NOSIGNAL);
    if (n > 0) {
      telnet_.sent(static_cast<std::size_t>(n));
      peerBlocked_ = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      peerBlocked_ = true;
      forPeerSince_ = clock_.now();
      return;
    }
    peerGone();
  }
}

void ModemLine::peerGone() {
  dropConnection();
  if (!watchingCarrier_) {
    result(ModemResult::NoCarrier);
    return;
  }
  // In a transfer the line is lost: nothing the program sent is left to be taken for
  // commands, and no result joins the data.
  fromProgram_.clear();
  carrierLoss_ = CarrierLoss::Untold;
}

// The common way back to Idle, harmless to repeat. It throws away what still waited for the peer
// but leaves both wires and the queue alone, so data already received still reaches the program.
// It reports nothing; callers that owe a result send it afterwards.
void ModemLine::dropConnection() {
  lookup_.cancel();
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  phase_ = Phase::Idle;
  online_ = false;
  telnet_ = TelnetCodec();
  peerBlocked_ = false;
  escapeCount_ = 0;
}

void ModemLine::hangUp() { dropConnection(); }

bool ModemLine::resumeConnection() {
  // False makes runCommands answer NO CARRIER; on success CONNECT is sent from here.
  if (phase_ != Phase::Connected) return false;
  online_ = true;
  escapeCount_ = 0;
  lastFromProgram_ = clock_.now();
  result(ModemResult::Connect);
  return true;
}

}  // namespace corvane
