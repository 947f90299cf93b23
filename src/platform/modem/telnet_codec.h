// The telnet side of the built-in modem: option negotiation as a BBS expects it
// (BINARY both ways, SUPPRESS-GO-AHEAD, the server's ECHO, TERMINAL-TYPE "ANSI",
// NAWS 80x24), and IAC doubled going out and undoubled coming in, so binary data such
// as XMODEM blocks passes unharmed. A peer that never negotiates gets raw TCP.
//
// Everything for the peer (the program's bytes and the answers) waits in one queue of
// bounded size: a host that sends without reading fills it, and is then left unread,
// so that TCP holds it back instead of the queue growing.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"

namespace corvane {

class TelnetCodec {
 public:
  static constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                                kBreak = 243, kSe = 240;
  static constexpr std::uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kTerminalType = 24,
                                kWindowSize = 31;
  // The most the queue for the peer holds (a break, two bytes a key press, may go past).
  static constexpr std::size_t kHeldForPeer = 4096;

  // How the connection starts: telnet (port 23), or undecided until the peer's first
  // bytes show whether it negotiates.
  enum class Mode : std::uint8_t { Undecided, Telnet, Raw };
  explicit TelnetCodec(Mode mode = Mode::Undecided) : mode_(mode) {}
  Mode mode() const { return mode_; }

  // How many of the peer's bytes may be decoded now, their answers sure to fit in the
  // queue; 0 while it is full: leave the peer unread until it takes some.
  std::size_t decodable() const;
  // The peer's bytes (no more than decodable()) as the program's data; the answers
  // they ask for join the queue.
  Bytes decode(ByteView received);
  // How many of the program's bytes fit in the queue now.
  std::size_t encodable() const;
  // The program's bytes (no more than encodable()) into the queue as they go to the peer.
  void encode(ByteView data);
  // The break as telnet sends it; nothing on a raw connection.
  void sendBreak();

  // What waits for the peer, oldest first, and the bytes it has taken off the front.
  ByteView forPeer() const { return forPeer_; }
  void sent(std::size_t n) { forPeer_.erase(0, n); }

 private:
  enum class State : std::uint8_t { Data, DataAfterCr, Iac, Option, Sub, SubIac };
  // One side of one option, kept as RFC 1143 keeps it for an end that only answers
  // (WANTNO and WANTYES are for requests of one's own, and this end makes none): a
  // request that changes nothing draws no answer, so no loop can start, and a refusal
  // is told once, so a host that asks again and again draws nothing more.
  struct Side {
    bool enabled = false;
    bool refused = false;
  };
  void command(std::uint8_t verb, std::uint8_t option);
  bool answer(Side& side, bool enable, bool willing, std::uint8_t yes, std::uint8_t no, std::uint8_t option);
  void subnegotiation();
  void queue(std::initializer_list<std::uint8_t> bytes);
  std::size_t room() const { return forPeer_.size() < kHeldForPeer ? kHeldForPeer - forPeer_.size() : 0; }

  Mode mode_;
  State state_ = State::Data;
  std::uint8_t verb_ = 0;
  Bytes sub_;  // the subnegotiation under way, bounded
  std::array<Side, 256> us_{};    // options this end performs (WILL)
  std::array<Side, 256> them_{};  // options the peer performs (DO)
  Bytes forPeer_;
};

}  // namespace corvane
