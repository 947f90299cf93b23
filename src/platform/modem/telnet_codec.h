// The telnet side of the built-in modem: option negotiation as a BBS expects it
// (BINARY both ways, SUPPRESS-GO-AHEAD, the server's ECHO, TERMINAL-TYPE "ANSI",
// NAWS 80x24), and IAC doubled going out and undoubled coming in, so binary data such
// as XMODEM blocks passes unharmed. A peer that never negotiates gets raw TCP.
#pragma once
#include <array>
#include <cstdint>

#include "platform/bytes.h"

namespace corvane {

class TelnetCodec {
 public:
  static constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                                kBreak = 243, kSe = 240;
  static constexpr std::uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kTerminalType = 24,
                                kWindowSize = 31;

  // How the connection starts: telnet (port 23), or undecided until the peer's first
  // bytes show whether it negotiates.
  enum class Mode : std::uint8_t { Undecided, Telnet, Raw };
  explicit TelnetCodec(Mode mode = Mode::Undecided) : mode_(mode) {}
  Mode mode() const { return mode_; }

  struct Decoded {
    Bytes data;     // for the program
    Bytes replies;  // for the peer, ahead of anything else
  };
  Decoded decode(ByteView received);
  // The program's bytes as they go to the peer.
  Bytes encode(ByteView data) const;
  // The break as telnet sends it; nothing on a raw connection.
  Bytes breakSignal() const;

 private:
  enum class State : std::uint8_t { Data, DataAfterCr, Iac, Option, Sub, SubIac };
  void command(std::uint8_t verb, std::uint8_t option, Bytes& replies);
  void subnegotiation(Bytes& replies);

  Mode mode_;
  State state_ = State::Data;
  std::uint8_t verb_ = 0;
  Bytes sub_;  // the subnegotiation under way, bounded
  // What each side has agreed to do; only a change is answered, so no loop can start.
  std::array<bool, 256> mine_{};    // options this end performs (WILL)
  std::array<bool, 256> theirs_{};  // options the peer performs (DO)
};

}  // namespace corvane
