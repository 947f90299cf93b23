// The built-in modem's telnet layer against a hostile peer that reads only when it
// likes. Step by step the input says what the peer sends (it waits in TCP, and the
// codec takes of it only what it will decode, as the line reads), how much of what
// waits for the peer the peer takes (nothing, often), and what the program types.
// What waits for the peer never goes past its bound, the codec stops taking the
// peer's bytes only when that is full, the program's data is never more than what
// came, and once the peer reads again everything it sent is taken. At the end, a
// request repeated draws no second answer.
#include <algorithm>

#include "fuzz_input.h"
#include "platform/modem/telnet_codec.h"

using namespace corvane;

namespace {

// What the peer has sent that the codec has not taken yet.
struct Peer {
  Bytes sent;
  std::size_t at = 0;
  std::size_t waiting() const { return sent.size() - at; }
};

// The line reads up to `most` bytes (what TCP hands over in one read).
void lineReads(TelnetCodec& codec, Peer& peer, std::size_t most) {
  const std::size_t n = std::min({most, peer.waiting(), codec.decodable()});
  if (n == 0) return;
  const std::size_t before = codec.forPeer().size();
  const Bytes data = codec.decode(ByteView(peer.sent).substr(peer.at, n));
  peer.at += n;
  FUZZ_CHECK(data.size() <= n);
  FUZZ_CHECK(codec.forPeer().size() <= TelnetCodec::kHeldForPeer);
  if (codec.mode() == TelnetCodec::Mode::Raw) FUZZ_CHECK(codec.forPeer().size() == before);  // nothing answered
}

void checkHeldBack(const TelnetCodec& codec) {
  // Left unread only when the answers might not fit.
  if (codec.decodable() == 0) FUZZ_CHECK(codec.forPeer().size() > TelnetCodec::kHeldForPeer - 12);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  TelnetCodec codec(input.byte() & 1 ? TelnetCodec::Mode::Telnet : TelnetCodec::Mode::Undecided);
  Peer peer;
  while (!input.empty()) {
    switch (input.byte() % 4) {
      case 0:
        peer.sent += input.chunk();
        break;
      case 1:  // the peer takes some of what waits for it
        codec.sent(std::min<std::size_t>(codec.forPeer().size(), std::size_t{input.byte()} * 16));
        break;
      case 2: {  // the program types; the line holds back what does not fit
        const Bytes typed = input.chunk();
        const std::size_t before = codec.forPeer().size();
        const std::size_t n = std::min(typed.size(), codec.encodable());
        codec.encode(ByteView(typed).substr(0, n));
        FUZZ_CHECK(codec.forPeer().size() <= TelnetCodec::kHeldForPeer);
        FUZZ_CHECK(codec.forPeer().size() - before <= 2 * n);
        break;
      }
      default:
        lineReads(codec, peer, std::size_t{input.byte()} * 32 + 1);
        break;
    }
    checkHeldBack(codec);
  }
  // The peer reads everything from now on: all it sent is taken.
  while (peer.waiting() > 0) {
    codec.sent(codec.forPeer().size());
    FUZZ_CHECK(codec.decodable() > 0);
    lineReads(codec, peer, 4096);
  }
  codec.sent(codec.forPeer().size());
  if (codec.mode() != TelnetCodec::Mode::Telnet) return 0;
  // With whatever command or subnegotiation was left open closed (IAC SE twice, then
  // IAC NOP), each request made again draws nothing the second time.
  const Bytes close = {'\xff', '\xf0', '\xff', '\xf0', '\xff', '\xf1'};
  codec.decode(close);
  codec.sent(codec.forPeer().size());
  const std::uint8_t chosen = size > 0 ? data[size - 1] : 99;
  for (int verb = TelnetCodec::kWill; verb <= TelnetCodec::kDont; ++verb) {
    for (const std::uint8_t option : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{24}, std::uint8_t{31}, chosen}) {
      const Bytes request = {static_cast<char>(TelnetCodec::kIac), static_cast<char>(verb), static_cast<char>(option)};
      codec.decode(request);
      codec.sent(codec.forPeer().size());
      codec.decode(request);
      FUZZ_CHECK(codec.forPeer().empty());
    }
  }
  return 0;
}
