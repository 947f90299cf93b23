#include "platform/modem/telnet_codec.h"

namespace corvane {

namespace {

constexpr std::size_t kMaxSubnegotiation = 64;
constexpr std::uint8_t kSend = 1, kIs = 0;

// Every command of the peer takes 3 bytes at least and draws 12 bytes of answer at
// most (WILL NAWS and the window size). So n bytes complete ceil(n/3) commands at
// most, one begun in an earlier chunk included, and draw 12 bytes for each.
constexpr std::size_t kShortestCommand = 3, kLongestAnswer = 12;

bool weWill(std::uint8_t option) {
  return option == TelnetCodec::kBinary || option == TelnetCodec::kSuppressGoAhead ||
         option == TelnetCodec::kTerminalType || option == TelnetCodec::kWindowSize;
}

bool weAccept(std::uint8_t option) {
  return option == TelnetCodec::kBinary || option == TelnetCodec::kSuppressGoAhead || option == TelnetCodec::kEcho;
}

}  // namespace

std::size_t TelnetCodec::decodable() const {
  if (mode_ == Mode::Raw) return Bytes::npos;  // nothing to answer
  return room() / kLongestAnswer * kShortestCommand;
}

std::size_t TelnetCodec::encodable() const {
  return mode_ == Mode::Telnet ? room() / 2 : room();  // IAC doubled, CR NUL
}

Bytes TelnetCodec::decode(ByteView received) {
  if (mode_ == Mode::Undecided && !received.empty()) {
    // A telnet server opens with a negotiation; anything else is a plain TCP peer.
    const auto first = static_cast<std::uint8_t>(received[0]);
    const bool negotiates = first == kIac && (received.size() < 2 || static_cast<std::uint8_t>(received[1]) >= kSb);
    mode_ = negotiates ? Mode::Telnet : Mode::Raw;
  }
  if (mode_ != Mode::Telnet) return Bytes(received);
  Bytes data;
  for (char ch : received) {
    const auto c = static_cast<std::uint8_t>(ch);
    switch (state_) {
      case State::DataAfterCr:
        state_ = State::Data;
        // Without BINARY a CR is sent as CR NUL: the NUL is not data.
        if (c == 0 && !them_[kBinary].enabled) break;
        [[fallthrough]];
      case State::Data:
        if (c == kIac) {
          state_ = State::Iac;
        } else {
          data += ch;
          if (c == '\r') state_ = State::DataAfterCr;
        }
        break;
      case State::Iac:
        state_ = State::Data;
        if (c == kIac) {
          data += ch;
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
        command(verb_, c);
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
          subnegotiation();
          state_ = State::Data;
        } else {
          if (sub_.size() < kMaxSubnegotiation) sub_ += ch;  // IAC IAC inside
          state_ = State::Sub;
        }
        break;
    }
  }
  return data;
}

void TelnetCodec::command(std::uint8_t verb, std::uint8_t option) {
  switch (verb) {
    case kDo:
    case kDont:
      // The window size goes with the agreement to tell it.
      if (answer(us_[option], verb == kDo, weWill(option), kWill, kWont, option) && option == kWindowSize)
        queue({kIac, kSb, kWindowSize, 0, 80, 0, 24, kIac, kSe});
      break;
    case kWill:
    case kWont:
      answer(them_[option], verb == kWill, weAccept(option), kDo, kDont, option);
      break;
  }
}

// The peer asks for the option on (enable) or off. On is agreed to when this end is
// willing and refused once otherwise; off is always agreed to. Only a change is told.
// True when the option has just been turned on.
bool TelnetCodec::answer(Side& side, bool enable, bool willing, std::uint8_t yes, std::uint8_t no,
                         std::uint8_t option) {
  if (enable == side.enabled) return false;
  if (enable && !willing) {
    if (!side.refused) queue({kIac, no, option});
    side.refused = true;
    return false;
  }
  side.enabled = enable;
  queue({kIac, enable ? yes : no, option});
  return enable;
}

void TelnetCodec::subnegotiation() {
  // Asked for the terminal type once agreed to tell it.
  if (sub_.size() >= 2 && static_cast<std::uint8_t>(sub_[0]) == kTerminalType &&
      static_cast<std::uint8_t>(sub_[1]) == kSend && us_[kTerminalType].enabled) {
    queue({kIac, kSb, kTerminalType, kIs, 'A', 'N', 'S', 'I', kIac, kSe});
  }
}

void TelnetCodec::queue(std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) forPeer_ += static_cast<char>(b);
}

void TelnetCodec::encode(ByteView data) {
  if (mode_ != Mode::Telnet) {
    forPeer_ += data;
    return;
  }
  for (char ch : data) {
    forPeer_ += ch;
    if (static_cast<std::uint8_t>(ch) == kIac) forPeer_ += ch;
    if (ch == '\r' && !us_[kBinary].enabled) forPeer_ += '\0';
  }
}

void TelnetCodec::sendBreak() {
  if (mode_ == Mode::Telnet) queue({kIac, kBreak});
}

}  // namespace corvane
