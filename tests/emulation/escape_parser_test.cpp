#include "emulation/escape_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

constexpr auto A = Dialect::Ansi;
constexpr auto V = Dialect::Vt52;

std::string finalText(std::uint8_t c) {
  if (c >= 0x21 && c < 0x7f) return std::string(1, static_cast<char>(c));
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02x", c);
  return hex;
}

// "ESC Z", "CSI ?2;5 l", "( 0", "Y 37 40" (the address bytes as received).
std::string describe(const EscapeCommand& cmd) {
  switch (cmd.kind) {
    case EscapeCommand::Kind::Escape: return "ESC " + finalText(cmd.final);
    case EscapeCommand::Kind::Designation: return std::string(1, cmd.intermediate) + " " + finalText(cmd.final);
    case EscapeCommand::Kind::Address:
      return "Y " + std::to_string(cmd.values[0]) + " " + std::to_string(cmd.values[1]);
    case EscapeCommand::Kind::ControlSequence: break;
  }
  std::string out = "CSI ";
  if (cmd.leader) out += cmd.leader;
  for (std::size_t i = 0; i < cmd.count; ++i) out += (i ? ";" : "") + std::to_string(cmd.values[i]);
  return out + " " + finalText(cmd.final);
}

// Feeds the bytes as the incoming path does: an ESC starts a sequence, the bytes after
// it go to the parser until it yields a command; bytes outside sequences are listed as
// themselves ("a").
struct Feeder {
  EscapeParser parser;
  bool inEscape = false;
  std::vector<std::string> seen;

  void push(ByteView bytes, Dialect dialect) {
    for (const char ch : bytes) {
      const auto c = static_cast<std::uint8_t>(ch);
      if (!inEscape) {
        if (c == 27) {
          inEscape = true;
        } else {
          seen.emplace_back(1, ch);
        }
      } else if (parser.feed(c, dialect)) {
        inEscape = false;
        seen.push_back(describe(parser.command()));
      }
    }
  }
};

// The same as the incoming path does it with whole chunks: the bytes after an ESC go
// to the parser as one run, up to the end of the sequence or of the chunk.
struct RunFeeder {
  EscapeParser parser;
  bool inEscape = false;
  std::vector<std::string> seen;

  void push(ByteView bytes, Dialect dialect) {
    while (!bytes.empty()) {
      if (!inEscape) {
        if (bytes[0] == 27) {
          inEscape = true;
        } else {
          seen.emplace_back(1, bytes[0]);
        }
        bytes.remove_prefix(1);
        continue;
      }
      bool ended = false;
      const std::size_t used = parser.feedRun(bytes, dialect, ended);
      ASSERT_TRUE(ended || used == bytes.size());
      bytes.remove_prefix(used);
      if (ended) {
        inEscape = false;
        seen.push_back(describe(parser.command()));
      }
    }
  }
};

struct ParseCase {
  const char* name;
  Dialect dialect;
  std::vector<Bytes> chunks;
  std::vector<std::string> commands;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class Parse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parse, Commands) {
  const ParseCase& c = GetParam();
  Feeder whole;
  for (const Bytes& chunk : c.chunks) whole.push(chunk, c.dialect);
  EXPECT_EQ(whole.seen, c.commands);
  EXPECT_FALSE(whole.inEscape) << "the last sequence ended";
  EXPECT_TRUE(whole.parser.atStart());
  RunFeeder runs;
  for (const Bytes& chunk : c.chunks) runs.push(chunk, c.dialect);
  EXPECT_EQ(runs.seen, c.commands) << "fed in runs";
  EXPECT_TRUE(runs.parser.atStart());
}

const std::string k300Ones(300, '1');

INSTANTIATE_TEST_SUITE_P(
    Sequences, Parse,
    ::testing::Values(
        ParseCase{"CursorPosition", A, {"\x1b[10;20H"}, {"CSI 10;20 H"}},
        ParseCase{"NoParametersIsOneZero", A, {"\x1b[H"}, {"CSI 0 H"}},
        ParseCase{"EmptyParametersAreZero", A, {"\x1b[;H"}, {"CSI 0;0 H"}},
        ParseCase{"SplitAcrossChunks", A, {"\x1b", "[", "1", "2;", "4", "0f"}, {"CSI 12;40 f"}},
        ParseCase{"CutInsideTheParameters", A, {"\x1b[7;8;9", "1;2H\x1b[3;4", "5;6m"}, {"CSI 7;8;91;2 H", "CSI 3;45;6 m"}},
        ParseCase{"LeaderQuestionMark", A, {"\x1b[?2l"}, {"CSI ?2 l"}},
        ParseCase{"QuestionMarkInsideIsSkipped", A, {"\x1b[1?2m"}, {"CSI 12 m"}},
        ParseCase{"TenParametersKept", A, {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12m"}, {"CSI 1;2;3;4;5;6;7;8;9;10 m"}},
        ParseCase{"ValueStopsAt32767", A, {"\x1b[99999;5H"}, {"CSI 32767;5 H"}},
        // Only the first 255 bytes of text count: the ";1" after 300 digits is lost.
        ParseCase{"NothingPastTheTextLimit", A, {"\x1b[" + k300Ones + ";1H"}, {"CSI 32767 H"}},
        ParseCase{"AnyOtherByteEndsTheSequence", A, {"\x1b[1;2x", "\x1b[5\x1b"}, {"CSI 1;2 x", "CSI 5 \\x1b"}},
        ParseCase{"Designations", A, {"\x1b(0", "\x1b)B", "\x1b(", "X"}, {"( 0", ") B", "( X"}},
        ParseCase{"EscapeAndOneByte", A, {"\x1bZ\x1b" "D\x1b" "7a"}, {"ESC Z", "ESC D", "ESC 7", "a"}},
        ParseCase{"YIsNoAddressInAnsi", A, {"\x1bY%("}, {"ESC Y", "%", "("}},
        ParseCase{"Vt52Address", V, {"\x1bY%("}, {"Y 37 40"}},
        ParseCase{"Vt52AddressTakesAnyBytes", V, {"\x1bY", "\x1b", "["}, {"Y 27 91"}},
        ParseCase{"BracketIsNoControlSequenceInVt52", V, {"\x1b[A\x1b(B"}, {"ESC [", "A", "ESC (", "B"}},
        ParseCase{"Vt52Escapes", V, {"\x1bH\x1bJ\x1b<"}, {"ESC H", "ESC J", "ESC <"}}),
    [](const ::testing::TestParamInfo<ParseCase>& param) { return std::string(param.param.name); });

// What the parser holds never grows past its bounds, however long the sequence.
TEST(EscapeParserBounds, TextCountAndValuesAreBounded) {
  struct Case {
    Bytes body;
    std::size_t count;
    int first, second;
  };
  const Case cases[] = {
      {Bytes(600, '9') + "C", 1, 32767, 0},
      {Bytes(400, ';') + "m", 10, 0, 0},
      {Bytes(254, '0') + ";7m", 2, 0, 0},  // the ';' is byte 255, the 7 is past it
      {Bytes(253, '0') + ";7m", 2, 0, 7},
  };
  for (const Case& c : cases) {
    EscapeParser parser;
    bool ended = parser.feed('[', A);
    for (const char b : c.body) ended = parser.feed(static_cast<std::uint8_t>(b), A);
    ASSERT_TRUE(ended);
    const EscapeCommand& cmd = parser.command();
    EXPECT_EQ(cmd.text().size(), std::min<std::size_t>(c.body.size() - 1, kMaxParameterText));
    EXPECT_EQ(cmd.text(), ByteView(c.body).substr(0, cmd.text().size()));
    EXPECT_EQ(cmd.count, c.count);
    EXPECT_EQ(cmd.values[0], c.first);
    EXPECT_EQ(cmd.values[1], c.second);
  }
}

TEST(EscapeParserBounds, ANewSequenceStartsEmpty) {
  EscapeParser parser;
  for (const char b : Bytes("[1;2;3;?5x")) parser.feed(static_cast<std::uint8_t>(b), A);
  for (const char b : Bytes("[H")) parser.feed(static_cast<std::uint8_t>(b), A);
  EXPECT_EQ(describe(parser.command()), "CSI 0 H");
  EXPECT_EQ(parser.command().text(), "");
}

TEST(EscapeCommandParameters, DefaultsTakeThePlaceOfZeroAndOfMissingOnes) {
  EscapeParser parser;
  for (const char b : Bytes("[0;5H")) parser.feed(static_cast<std::uint8_t>(b), A);
  const EscapeCommand& cmd = parser.command();
  EXPECT_EQ(cmd.parameter(0, 1), 1);
  EXPECT_EQ(cmd.parameter(1, 1), 5);
  EXPECT_EQ(cmd.parameter(2, 1), 1) << "not given";
  EXPECT_EQ(cmd.parameter(2), 0);
  EXPECT_EQ(cmd.parameter(kMaxParameters + 3, 9), 9) << "past the last kept";
}

// A sequence whole in a run takes the parser's fast path; byte by byte it takes the
// driver. Both leave the same command, every field of it, whatever came before.
TEST(EscapeParserPaths, WholeAndByteByByteGiveTheSameCommand) {
  struct Case {
    Dialect dialect;
    Bytes before, sequence;  // after their ESC
  };
  const Case cases[] = {
      {A, "", "[12;40H"},          {A, "[1;2;3;4m", "[H"},    {A, "[?1;2;3h", "[5n"},      {A, "[7;8;9m", "(0"},
      {A, "[1;2m", ")B"},          {A, "[1;2m", "D"},         {A, "[3;4H", "[?25l"},       {A, "", "[;;;;;;;;;;;;m"},
      {A, "[9;9;9m", "[99999;5f"}, {A, "(0", "[1?2m"},        {V, "Y%(", "H"},             {V, "H", "Y8 "},
      {A, "[1;2;3m", "[" + Bytes(300, '1') + "H"},
  };
  for (const Case& c : cases) {
    EscapeParser whole, bytewise;
    bool ended = false;
    for (EscapeParser* parser : {&whole, &bytewise}) {
      if (c.before.empty()) continue;
      parser->feedRun(c.before, c.dialect, ended);
      ASSERT_TRUE(ended) << c.before;
    }
    EXPECT_EQ(whole.feedRun(c.sequence, c.dialect, ended), c.sequence.size()) << c.sequence;
    EXPECT_TRUE(ended);
    for (const char b : c.sequence) ended = bytewise.feed(static_cast<std::uint8_t>(b), c.dialect);
    EXPECT_TRUE(ended);
    const EscapeCommand& w = whole.command();
    const EscapeCommand& b = bytewise.command();
    EXPECT_EQ(describe(w), describe(b)) << c.sequence;
    EXPECT_EQ(w.intermediate, b.intermediate) << c.sequence;
    EXPECT_EQ(w.count, b.count) << c.sequence;
    for (std::size_t i = 0; i < b.count; ++i) EXPECT_EQ(w.values[i], b.values[i]) << c.sequence << " value " << i;
    EXPECT_EQ(w.text(), b.text()) << c.sequence;
  }
}

// Alt-O can change the type while a sequence is open: an ANSI sequence in progress is
// dropped and the byte read as the first after ESC; a VT52 address runs to its end.
TEST(EscapeParserDialect, ChangeWhileASequenceIsOpen) {
  Feeder f;
  f.push("\x1b[12", A);
  f.push("H", V);
  f.push("\x1b(", A);
  f.push("Y", V);
  f.push("%(", A);
  EXPECT_EQ(f.seen, (std::vector<std::string>{"ESC H", "Y 37 40"}));
}

}  // namespace
}  // namespace corvane
