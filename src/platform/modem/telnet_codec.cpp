#include "platform/modem/telnet_codec.h"

namespace corvane {

namespace {

constexpr std::size_t kMaxSubnegotiation = 64;
constexpr std::uint8_t kSend = 1, kIs = 0;

void append(Bytes& out, std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) out += static_cast<char>(b);
}

bool weWill(std::uint8_t option) {
  return option == TelnetCodec::kBinary || option == TelnetCodec::kSuppressGoAhead ||
         option == TelnetCodec::kTerminalType || option == TelnetCodec::kWindowSize;
}

bool weAccept(std::uint8_t option) {
  return option == TelnetCodec::kBinary || option == TelnetCodec::kSuppressGoAhead || option == TelnetCodec::kEcho;
}

}  // namespace

TelnetCodec::Decoded TelnetCodec::decode(ByteView received) {
  Decoded out;
  if (mode_ == Mode::Undecided && !received.empty()) {
    // A telnet server opens with a negotiation; anything else is a plain TCP peer.
    const auto first = static_cast<std::uint8_t>(received[0]);
    const bool negotiates = first == kIac && (received.size() < 2 || static_cast<std::uint8_t>(received[1]) >= kSb);
    mode_ = negotiates ? Mode::Telnet : Mode::Raw;
  }
  if (mode_ != Mode::Telnet) {
    out.data = Bytes(received);
    return out;
  }
  for (char ch : received) {
    const auto c = static_cast<std::uint8_t>(ch);
    switch (state_) {
      case State::DataAfterCr:
        state_ = State::Data;
        // Without BINARY a CR is sent as CR NUL: the NUL is not data.
        if (c == 0 && !theirs_[kBinary]) break;
        [[fallthrough]];
      case State::Data:
        if (c == kIac) {
          state_ = State::Iac;
        } else {
          out.data += ch;
          if (c == '\r') state_ = State::DataAfterCr;
        }
        break;
      case State::Iac:
        state_ = State::Data;
        if (c == kIac) {
          out.data += ch;
        } else if (c >= kWill) {
          verb_ = c;
          state_ = State::Option;
        } else if (c == kSb) {
          sub_.clear();
          state_ = State::Sub;
        }
        // Any other command (NOP, GA, AYT...) asks nothing of a terminal.
        break;
      case State::Option:
        command(verb_, c, out.replies);
        state_ = State::Data;
        break;
      case State::Sub:
        if (c == kIac) {
          state_ = State::SubIac;
        } else if (sub_.size() < kMaxSubnegotiation) {
          sub_ += ch;
        }
        break;
      case State::SubIac:
        if (c == kSe) {
          subnegotiation(out.replies);
          state_ = State::Data;
        } else {
          if (sub_.size() < kMaxSubnegotiation) sub_ += ch;  // IAC IAC inside
          state_ = State::Sub;
        }
        break;
    }
  }
  return out;
}

void TelnetCodec::command(std::uint8_t verb, std::uint8_t option, Bytes& replies) {
  switch (verb) {
    case kDo:
      if (weWill(option)) {
        if (!mine_[option]) {
          mine_[option] = true;
          append(replies, {kIac, kWill, option});
        }
        if (option == kWindowSize) append(replies, {kIac, kSb, kWindowSize, 0, 80, 0, 24, kIac, kSe});
      } else {
        append(replies, {kIac, kWont, option});
      }
      break;
    case kDont:
      if (mine_[option]) {
        mine_[option] = false;
        append(replies, {kIac, kWont, option});
      }
      break;
    case kWill:
      if (weAccept(option)) {
        if (!theirs_[option]) {
          theirs_[option] = true;
          append(replies, {kIac, kDo, option});
        }
      } else {
        append(replies, {kIac, kDont, option});
      }
      break;
    case kWont:
      if (theirs_[option]) {
        theirs_[option] = false;
        append(replies, {kIac, kDont, option});
      }
      break;
  }
}

void TelnetCodec::subnegotiation(Bytes& replies) {
  if (sub_.size() >= 2 && static_cast<std::uint8_t>(sub_[0]) == kTerminalType &&
      static_cast<std::uint8_t>(sub_[1]) == kSend) {
    append(replies, {kIac, kSb, kTerminalType, kIs});
    replies += "ANSI";
    append(replies, {kIac, kSe});
  }
}

Bytes TelnetCodec::encode(ByteView data) const {
  if (mode_ != Mode::Telnet) return Bytes(data);
  Bytes out;
  out.reserve(data.size() + data.size() / 8);
  for (char ch : data) {
    out += ch;
    if (static_cast<std::uint8_t>(ch) == kIac) out += ch;
    if (ch == '\r' && !mine_[kBinary]) out += '\0';
  }
  return out;
}

Bytes TelnetCodec::breakSignal() const {
  Bytes out;
  if (mode_ == Mode::Telnet) append(out, {kIac, kBreak});
  return out;
}

}  // namespace corvane
