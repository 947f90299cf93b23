// The built-in modem's telnet layer alone: what it answers to a server's negotiation,
// IAC doubled and undoubled, and the bound on what it holds for a peer that never reads.
#include "platform/modem/telnet_codec.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

Bytes b(std::initializer_list<int> list) {
  Bytes out;
  for (int c : list) out += static_cast<char>(c);
  return out;
}

constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;

// What waits for the peer, taken as the peer would take it.
Bytes sentToPeer(TelnetCodec& codec) {
  Bytes out(codec.forPeer());
  codec.sent(out.size());
  return out;
}

Bytes repeated(const Bytes& unit, std::size_t times) {
  Bytes out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

const Bytes kWillNaws = b({IAC, WILL, 31, IAC, SB, 31, 0, 80, 0, 24, IAC, SE});

TEST(TelnetCodec, NegotiatesAsABbsExpects) {
  const struct {
    const char* name;
    Bytes from;
    Bytes answer;
  } cases[] = {
      {"binary out", b({IAC, DO, 0}), b({IAC, WILL, 0})},
      {"binary in", b({IAC, WILL, 0}), b({IAC, DO, 0})},
      {"go-ahead", b({IAC, WILL, 3, IAC, DO, 3}), b({IAC, DO, 3, IAC, WILL, 3})},
      {"server echo accepted", b({IAC, WILL, 1}), b({IAC, DO, 1})},
      {"no echo of ours", b({IAC, DO, 1}), b({IAC, WONT, 1})},
      {"terminal type", b({IAC, DO, 24, IAC, SB, 24, 1, IAC, SE}),
       b({IAC, WILL, 24, IAC, SB, 24, 0, 'A', 'N', 'S', 'I', IAC, SE})},
      {"window size", b({IAC, DO, 31}), b({IAC, WILL, 31, IAC, SB, 31, 0, 80, 0, 24, IAC, SE})},
      {"unknown refused", b({IAC, DO, 39, IAC, WILL, 42}), b({IAC, WONT, 39, IAC, DONT, 42})},
      {"asked twice answered once", b({IAC, DO, 0, IAC, DO, 0}), b({IAC, WILL, 0})},
      {"dont after will", b({IAC, DO, 3, IAC, DONT, 3, IAC, DONT, 3}), b({IAC, WILL, 3, IAC, WONT, 3})},
      {"window size told once", b({IAC, DO, 31, IAC, DO, 31, IAC, DO, 31}), kWillNaws},
      {"window size again after dont", b({IAC, DO, 31, IAC, DONT, 31, IAC, DO, 31}),
       kWillNaws + b({IAC, WONT, 31}) + kWillNaws},
      {"refused once", b({IAC, DO, 99, IAC, DO, 99, IAC, WILL, 42, IAC, WILL, 42, IAC, DO, 99}),
       b({IAC, WONT, 99, IAC, DONT, 42})},
      {"refused, then off", b({IAC, DO, 1, IAC, DONT, 1, IAC, DO, 1}), b({IAC, WONT, 1})},
      {"off while off", b({IAC, DONT, 0, IAC, WONT, 1, IAC, DONT, 99, IAC, WONT, 42}), ""},
      {"server echo on, off, on", b({IAC, WILL, 1, IAC, WONT, 1, IAC, WONT, 1, IAC, WILL, 1, IAC, WILL, 1}),
       b({IAC, DO, 1, IAC, DONT, 1, IAC, DO, 1})},
      {"terminal type asked before agreed", b({IAC, SB, 24, 1, IAC, SE}), ""},
      {"terminal type asked twice", b({IAC, DO, 24, IAC, SB, 24, 1, IAC, SE, IAC, DO, 24, IAC, SB, 24, 1, IAC, SE}),
       b({IAC, WILL, 24, IAC, SB, 24, 0, 'A', 'N', 'S', 'I', IAC, SE, IAC, SB, 24, 0, 'A', 'N', 'S', 'I', IAC, SE})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TelnetCodec codec(TelnetCodec::Mode::Telnet);
    EXPECT_EQ(codec.decode(c.from), "");
    EXPECT_EQ(sentToPeer(codec), c.answer);
  }
}

// A host that negotiates without end and never reads: what waits for it stays within
// the bound, the codec takes no more of its bytes once that is full, and once the host
// reads, every answer is there in order, one per change of an option, with the
// program's bytes where they were queued.
TEST(TelnetCodec, AHostThatNeverReadsFillsTheQueueAndNoMore) {
  constexpr std::size_t kTimes = 20'000;
  const struct {
    const char* name;
    Bytes unit;    // sent kTimes
    Bytes answer;  // to all of them
    bool fills;    // the queue fills before the host reads
  } cases[] = {
      {"do naws", b({IAC, DO, 31}), kWillNaws, false},
      {"do an option refused", b({IAC, DO, 99}), b({IAC, WONT, 99}), false},
      {"will an option refused", b({IAC, WILL, 42}), b({IAC, DONT, 42}), false},
      {"do and dont naws", b({IAC, DO, 31, IAC, DONT, 31}), repeated(kWillNaws + b({IAC, WONT, 31}), kTimes), true},
      {"will and wont echo", b({IAC, WILL, 1, IAC, WONT, 1}), repeated(b({IAC, DO, 1, IAC, DONT, 1}), kTimes), true},
      {"terminal type asked", b({IAC, SB, 24, 1, IAC, SE}),
       b({IAC, WILL, 24}) + repeated(b({IAC, SB, 24, 0, 'A', 'N', 'S', 'I', IAC, SE}), kTimes), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TelnetCodec codec(TelnetCodec::Mode::Telnet);
    // The terminal type case: agreed to first, then asked for without end.
    const Bytes flood = (c.unit[1] == static_cast<char>(SB) ? b({IAC, DO, 24}) : "") + repeated(c.unit, kTimes);
    std::size_t at = 0;
    while (at < flood.size()) {
      const std::size_t n = std::min(codec.decodable(), flood.size() - at);
      if (n == 0) break;  // left unread
      EXPECT_EQ(codec.decode(ByteView(flood).substr(at, n)), "");
      at += n;
      ASSERT_LE(codec.forPeer().size(), TelnetCodec::kHeldForPeer);
    }
    const bool filled = at < flood.size();
    EXPECT_EQ(filled, c.fills);
    if (filled) {
      EXPECT_GT(codec.forPeer().size(), TelnetCodec::kHeldForPeer - 12) << "left unread only when full";
    }
    // The program's bytes fill what is left, doubled, and go after the answers before them.
    Bytes expected = c.answer;
    const std::size_t typed = codec.encodable();
    expected.insert(codec.forPeer().size(), 2 * typed, '\xff');
    codec.encode(Bytes(typed, '\xff'));
    EXPECT_LE(codec.forPeer().size(), TelnetCodec::kHeldForPeer);
    EXPECT_EQ(codec.encodable(), 0u);
    // The host reads now: 100 bytes at a time, sending on as soon as it may.
    Bytes answers;
    while (at < flood.size() || !codec.forPeer().empty()) {
      const Bytes taken(codec.forPeer().substr(0, 100));
      codec.sent(taken.size());
      answers += taken;
      const std::size_t n = std::min(codec.decodable(), flood.size() - at);
      codec.decode(ByteView(flood).substr(at, n));
      at += n;
      ASSERT_LE(codec.forPeer().size(), TelnetCodec::kHeldForPeer);
    }
    EXPECT_EQ(answers, expected);
  }
}

TEST(TelnetCodec, IacIsDoubledAndUndoubledAcrossChunks) {
  TelnetCodec codec(TelnetCodec::Mode::Telnet);
  codec.decode(b({IAC, DO, 0, IAC, WILL, 0}));  // binary both ways
  Bytes data;
  for (const Bytes& chunk : {b({'a', IAC}), b({IAC, IAC}), b({IAC, IAC, 241, 'b', '\r', 0, IAC, SB, 24}), b({1, IAC, SE, 'c'})})
    data += codec.decode(chunk);
  EXPECT_EQ(data, b({'a', IAC, IAC, 'b', '\r', 0, 'c'})) << "NOP dropped; in binary the NUL after CR is data";
  sentToPeer(codec);
  codec.encode(b({1, IAC, '\r', 0, IAC}));
  EXPECT_EQ(sentToPeer(codec), b({1, IAC, IAC, '\r', 0, IAC, IAC}));
  codec.sendBreak();
  EXPECT_EQ(sentToPeer(codec), b({IAC, 243}));
}

TEST(TelnetCodec, WithoutBinaryCrIsCrNul) {
  TelnetCodec codec(TelnetCodec::Mode::Telnet);
  EXPECT_EQ(codec.decode(b({'a', '\r', 0, 'b', '\r', '\n'})), "a\rb\r\n");
  codec.encode("x\ry");
  EXPECT_EQ(sentToPeer(codec), b({'x', '\r', 0, 'y'}));
}

TEST(TelnetCodec, APeerThatDoesNotNegotiateIsRawTcp) {
  TelnetCodec codec;  // a port other than 23
  EXPECT_EQ(codec.decode(b({'h', IAC, DO, 0})), b({'h', IAC, DO, 0}));
  EXPECT_EQ(codec.mode(), TelnetCodec::Mode::Raw);
  EXPECT_EQ(codec.forPeer(), "");
  codec.encode(b({IAC, '\r'}));
  codec.sendBreak();
  EXPECT_EQ(sentToPeer(codec), b({IAC, '\r'})) << "nothing doubled, no break";
  EXPECT_GE(codec.decodable(), 4096u) << "nothing answered: read as fast as it comes";

  TelnetCodec server;
  server.decode(b({IAC, DO, 24}));
  EXPECT_EQ(sentToPeer(server), b({IAC, WILL, 24})) << "one that opens with IAC is telnet";
  EXPECT_EQ(server.mode(), TelnetCodec::Mode::Telnet);
}

}  // namespace
}  // namespace corvane
