// The built-in modem's telnet layer alone: what it answers to a server's negotiation,
// and IAC doubled and undoubled.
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TelnetCodec codec(TelnetCodec::Mode::Telnet);
    TelnetCodec::Decoded d = codec.decode(c.from);
    EXPECT_EQ(d.replies, c.answer);
    EXPECT_EQ(d.data, "");
  }
}

TEST(TelnetCodec, IacIsDoubledAndUndoubledAcrossChunks) {
  TelnetCodec codec(TelnetCodec::Mode::Telnet);
  codec.decode(b({IAC, DO, 0, IAC, WILL, 0}));  // binary both ways
  Bytes data;
  for (const Bytes& chunk : {b({'a', IAC}), b({IAC, IAC}), b({IAC, IAC, 241, 'b', '\r', 0, IAC, SB, 24}), b({1, IAC, SE, 'c'})})
    data += codec.decode(chunk).data;
  EXPECT_EQ(data, b({'a', IAC, IAC, 'b', '\r', 0, 'c'})) << "NOP dropped; in binary the NUL after CR is data";
  EXPECT_EQ(codec.encode(b({1, IAC, '\r', 0, IAC})), b({1, IAC, IAC, '\r', 0, IAC, IAC}));
  EXPECT_EQ(codec.breakSignal(), b({IAC, 243}));
}

TEST(TelnetCodec, WithoutBinaryCrIsCrNul) {
  TelnetCodec codec(TelnetCodec::Mode::Telnet);
  EXPECT_EQ(codec.decode(b({'a', '\r', 0, 'b', '\r', '\n'})).data, "a\rb\r\n");
  EXPECT_EQ(codec.encode("x\ry"), b({'x', '\r', 0, 'y'}));
}

TEST(TelnetCodec, APeerThatDoesNotNegotiateIsRawTcp) {
  TelnetCodec codec;  // a port other than 23
  EXPECT_EQ(codec.decode(b({'h', IAC, DO, 0})).data, b({'h', IAC, DO, 0}));
  EXPECT_EQ(codec.mode(), TelnetCodec::Mode::Raw);
  EXPECT_EQ(codec.encode(b({IAC, '\r'})), b({IAC, '\r'}));
  EXPECT_EQ(codec.breakSignal(), "");

  TelnetCodec server;
  EXPECT_EQ(server.decode(b({IAC, DO, 24})).replies, b({IAC, WILL, 24})) << "one that opens with IAC is telnet";
  EXPECT_EQ(server.mode(), TelnetCodec::Mode::Telnet);
}

}  // namespace
}  // namespace corvane
