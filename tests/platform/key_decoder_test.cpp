#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "key_print.h"

namespace corvane {
namespace {

using Keys = std::vector<Key>;
Key B(int b) { return Key::byte(static_cast<std::uint8_t>(b)); }
Key S(int s) { return Key::scan(static_cast<std::uint8_t>(s)); }

constexpr Micros kStart = 1'000'000;
constexpr Micros kGap = 1'000;  // well inside the ESC pause

// Feeds the chunks kGap apart, collects the keys, then lets any pending sequence settle.
Keys decode(const std::vector<Bytes>& chunks) {
  KeyDecoder d;
  Keys out;
  Micros now = kStart;
  for (const Bytes& chunk : chunks) {
    d.feed(chunk, now);
    while (auto k = d.next(now)) out.push_back(*k);
    now += kGap;
  }
  now += KeyDecoder::kEscapePause;
  while (auto k = d.next(now)) out.push_back(*k);
  EXPECT_FALSE(d.deadline()) << "still pending after the pause";
  return out;
}

struct Case {
  const char* name;
  Bytes input;
  Keys keys;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // Plain bytes, controls included.
      {"letters", "aZ", {B('a'), B('Z')}},
      {"flow and signal controls are keys", "\x03\x13\x11\x1a", {B(3), B(19), B(17), B(26)}},
      {"enter is 13, ctrl-j 10", "\r\n", {B(13), B(10)}},
      {"backspace both ways is 8", "\x7f\b", {B(8), B(8)}},
      {"tab", "\t", {B(9)}},
      {"high bytes", "\x80\xe1\xff", {B(128), B(225), B(255)}},
      {"nul is ctrl-@", Bytes(1, '\0'), {S(3)}},
      // ESC with a character.
      {"alt digits", "\x1b" "1\x1b" "5\x1b" "9\x1b" "0", {S(120), S(124), S(128), S(129)}},
      {"alt equals and minus", "\x1b=\x1b-", {S(131), S(130)}},
      {"alt upper case", "\x1bQ\x1bM", {S(16), S(50)}},
      {"esc and punctuation", "\x1b,", {B(27), B(',')}},
      {"esc and delete", "\x1b\x7f", {B(27), B(8)}},
      {"esc and ctrl-c", "\x1b\x03", {B(27), B(3)}},
      {"esc esc", "\x1b\x1b", {B(27), B(27)}},
      {"esc then a sequence", "\x1b\x1b[A", {B(27), S(72)}},
      // Cursor keys, both cursor-key modes.
      {"csi arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {S(72), S(80), S(77), S(75)}},
      {"ss3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {S(72), S(80), S(77), S(75)}},
      {"home end letters", "\x1b[H\x1b[F\x1bOH\x1bOF", {S(71), S(79), S(71), S(79)}},
      {"home end tilde", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {S(71), S(79), S(71), S(79)}},
      {"ins del pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {S(82), S(83), S(73), S(81)}},
      {"shift-tab", "\x1b[Z", {S(15)}},
      // Ctrl forms that the PC has.
      {"ctrl arrows", "\x1b[1;5D\x1b[1;5C", {S(115), S(116)}},
      {"ctrl home end", "\x1b[1;5H\x1b[1;5F\x1b[1;5~\x1b[4;5~", {S(119), S(117), S(119), S(117)}},
      {"ctrl pgup pgdn", "\x1b[5;5~\x1b[6;5~", {S(132), S(118)}},
      // Modifier parameters 2-8 on Left (only Ctrl has a PC code) and on F1 (all have).
      {"left with modifiers",
       "\x1b[1;2D\x1b[1;3D\x1b[1;4D\x1b[1;5D\x1b[1;6D\x1b[1;7D\x1b[1;8D",
       {S(75), S(75), S(75), S(115), S(115), S(115), S(115)}},
      {"f1 with modifiers",
       "\x1b[1;2P\x1b[1;3P\x1b[1;4P\x1b[1;5P\x1b[1;6P\x1b[1;7P\x1b[1;8P",
       {S(84), S(104), S(104), S(94), S(94), S(104), S(104)}},
      {"meta counts as alt", "\x1b[1;9P", {S(104)}},
      {"keys without a pc code for the modifier are plain",
       "\x1b[1;5A\x1b[1;6A\x1b[1;3B\x1b[5;3~\x1b[1;2H\x1b[3;5~",
       {S(72), S(72), S(80), S(73), S(71), S(83)}},
      // Function keys.
      {"f1-f4 ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {S(59), S(60), S(61), S(62)}},
      {"f1-f4 tilde", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {S(59), S(60), S(61), S(62)}},
      {"f5-f10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {S(63), S(64), S(65), S(66), S(67), S(68)}},
      {"f-keys with modifiers", "\x1b[15;2~\x1b[21;2~\x1b[17;5~\x1b[21;5~\x1b[18;3~\x1b[21;3~\x1b[1;5S",
       {S(88), S(93), S(94 + 5), S(103), S(104 + 6), S(113), S(97)}},
      {"ss3 f-keys with a modifier digit", "\x1bO2P\x1bO5S", {S(84), S(97)}},
      {"linux console f1-f5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {S(59), S(60), S(61), S(62), S(63)}},
      {"f11-f20 are shift-f1..f10",
       "\x1b[23~\x1b[24~\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[32~\x1b[33~\x1b[34~",
       {S(84), S(85), S(86), S(87), S(88), S(89), S(90), S(91), S(92), S(93)}},
      {"f11-f20 with ctrl are ctrl-f1..f10", "\x1b[23;5~\x1b[34^", {S(94), S(103)}},
      // rxvt forms.
      {"rxvt ctrl finals", "\x1b[11^\x1b[5^\x1b[7^\x1b[8^", {S(94), S(132), S(119), S(117)}},
      {"rxvt shift finals", "\x1b[2$\x1b[12$\x1b[11@", {S(82), S(85), S(94)}},
      {"rxvt arrows", "\x1bOd\x1bOc\x1b[a\x1b[d", {S(115), S(116), S(72), S(75)}},
      // Keypad in application mode.
      {"keypad", "\x1bOp\x1bOy\x1bOM\x1bOk\x1bOo", {B('0'), B('9'), B(13), B('+'), B('/')}},
      // Sequences that mean no key are dropped whole, and what follows is kept.
      {"focus reports", "\x1b[I\x1b[Ox", {B('x')}},
      {"paste brackets", "\x1b[200~hi\x1b[201~", {B('h'), B('i')}},
      {"mouse report", "\x1b[<0;12;5Mq", {B('q')}},
      {"private marker", "\x1b[?1;2cq", {B('q')}},
      {"unknown tilde number", "\x1b[99~x", {B('x')}},
      {"too many parameters", "\x1b[1;2;3Ax", {B('x')}},
      {"modifier out of range", "\x1b[1;17Ax", {B('x')}},
      {"f11-f20 with alt are alt-f1..f10", "\x1b[24;2~\x1b[23;3~", {S(85), S(104)}},
      {"overlong sequence", "\x1b[" + Bytes(40, '1') + "Ax", {B('x')}},
      {"control breaks a sequence", "\x1b[1;5\x03", {B(3)}},
      {"esc breaks a sequence", "\x1b[1\x1b[A", {S(72)}},
      {"high byte breaks a sequence", "\x1bO2\xe9", {B(0xe9)}},
      {"linux form broken", "\x1b[[\x03\x1b[[Zq", {B(3), B('q')}},
      {"esc O broken off is alt-o", "\x1bO\r", {S(24), B(13)}},
      {"esc [ broken off", "\x1b[\r", {B(27), B('['), B(13)}},
      // Incomplete at the end: settled after the pause.
      {"lone esc", "\x1b", {B(27)}},
      {"esc O alone is alt-o", "\x1bO", {S(24)}},
      {"esc [ alone", "\x1b[", {B(27), B('[')}},
      {"incomplete longer sequence is dropped", "\x1b[1;5", {}},
  };
  return table;
}

TEST(KeyDecoder, DecodesEachSequence) {
  for (const Case& c : cases()) EXPECT_EQ(decode({c.input}), c.keys) << c.name;
}

TEST(KeyDecoder, SplitFeedsDecodeTheSame) {
  for (const Case& c : cases()) {
    std::vector<Bytes> bytes;
    for (char ch : c.input) bytes.emplace_back(1, ch);
    EXPECT_EQ(decode(bytes), c.keys) << c.name << ", byte by byte";
    for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
      EXPECT_EQ(decode({c.input.substr(0, cut), c.input.substr(cut)}), c.keys) << c.name << ", cut at " << cut;
    }
  }
}

TEST(KeyDecoder, AltLetters) {
  const Bytes rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  const int first[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r) {
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      Keys want = {S(first[r] + static_cast<int>(i))};
      EXPECT_EQ(decode({Bytes("\x1b") + rows[r][i]}), want) << "Alt-" << rows[r][i];
    }
  }
}

TEST(KeyDecoder, LoneEscapeWaitsForItsDeadline) {
  KeyDecoder d;
  EXPECT_FALSE(d.deadline());
  d.feed("a\x1b", kStart);
  EXPECT_EQ(d.next(kStart), B('a'));
  ASSERT_EQ(d.deadline(), kStart + KeyDecoder::kEscapePause);
  EXPECT_FALSE(d.next(kStart + KeyDecoder::kEscapePause - 1));
  EXPECT_EQ(d.next(kStart + KeyDecoder::kEscapePause), B(27));
  EXPECT_FALSE(d.deadline());
  EXPECT_FALSE(d.next(kStart + KeyDecoder::kEscapePause));
}

TEST(KeyDecoder, BytesAfterTheDeadlineDoNotJoinTheEscape) {
  struct Timed {
    const char* name;
    Micros gap;  // between the ESC and the rest
    Bytes rest;
    Keys keys;
  };
  const Micros pause = KeyDecoder::kEscapePause;
  const Timed cases[] = {
      {"letter in time is alt", pause - 1, "x", {S(45)}},
      {"letter too late is esc then letter", pause, "x", {B(27), B('x')}},
      {"sequence in time", pause - 1, "[A", {S(72)}},
      {"sequence too late is typed", pause + 1, "[A", {B(27), B('['), B('A')}},
  };
  for (const Timed& c : cases) {
    KeyDecoder d;
    d.feed("\x1b", kStart);
    d.feed(c.rest, kStart + c.gap);  // no next() in between: the platform may not ask
    Keys got;
    while (auto k = d.next(kStart + c.gap)) got.push_back(*k);
    EXPECT_EQ(got, c.keys) << c.name;
  }
}

TEST(KeyDecoder, EachByteOfASequenceMovesTheDeadline) {
  KeyDecoder d;
  const Micros step = KeyDecoder::kEscapePause - 1;
  d.feed("\x1b[1", kStart);
  d.feed(";5", kStart + step);
  EXPECT_EQ(d.deadline(), kStart + step + KeyDecoder::kEscapePause);
  EXPECT_FALSE(d.next(kStart + 2 * step));
  d.feed("D", kStart + 2 * step);
  EXPECT_EQ(d.next(kStart + 2 * step), S(115));
  EXPECT_FALSE(d.deadline());
}

}  // namespace
}  // namespace corvane
