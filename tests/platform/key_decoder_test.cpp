/*
 * Runs tables of terminal input through KeyDecoder and compares the keys that come out with the
 * expected PC bytes, scan codes and refusals. decode() drives a fresh decoder with feed() and
 * next() on a made-up clock, so no test sleeps and times are exact to the microsecond. The same
 * tables are fed whole, byte by byte and cut in two at each position, because the result must not
 * depend on how the input was split. The later tests drive the decoder directly to pin the moment
 * at which a pending sequence is given up.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "key_print.h"

namespace corvane {
namespace {

using Keys = std::vector<KeyEvent>;
using Encoding = KeyDecoder::Encoding;
// Takes an int so that table entries such as 3, 'a' and 0xe1 need no cast where they stand.
KeyEvent B(int b) { return Key::byte(static_cast<std::uint8_t>(b)); }
KeyEvent S(int s) { return Key::scan(static_cast<std::uint8_t>(s)); }
// R() expects the refusal of malformed bytes, R(0x20ac) that of a well-formed character which has
// no PC code.
KeyEvent R(char32_t c = KeyDecoder::kMalformed) { return Refused{c}; }

constexpr Micros kStart = 1'000'000;
// The gap counts from chunk to chunk: the overlong case, 44 bytes fed singly, spans 43 ms in all,
// more than the pause, and still decodes as one sequence because each byte moves the deadline.
constexpr Micros kGap = 1'000;  // well inside the ESC pause

// Feeds the chunks kGap apart, collects the keys, then lets any pending sequence settle.
Keys decode(Encoding encoding, const std::vector<Bytes>& chunks) {
  // A new decoder for each call, so that nothing pending from one case can leak into the next.
  KeyDecoder d(encoding);
  Keys out;
  Micros now = kStart;
  for (const Bytes& chunk : chunks) {
    // Keys are drained after each chunk, at that chunk's time. A decoder that gave out an
    // unfinished sequence too early would therefore show it here as extra keys.
    d.feed(chunk, now);
    while (auto k = d.next(now)) out.push_back(*k);
    now += kGap;
  }
  // The clock already stands kGap past the last chunk, so this lands beyond any deadline: a lone
  // ESC fed at 1000000 is looked at again at 1041000, while it was due at 1040000.
  now += KeyDecoder::kEscapePause;
  while (auto k = d.next(now)) out.push_back(*k);
  // No deadline means that nothing is held back any more; otherwise a case could pass with input
  // still stuck in the decoder.
  EXPECT_FALSE(d.deadline()) << "still pending after the pause";
  return out;
}

// One input and the keys it must give, in order. An empty key list means that the input is
// swallowed without a key.
struct Case {
  const char* name;
  // A string literal would end at a NUL, so the nul case builds its single byte by count instead.
  Bytes input;
  Keys keys;
};

// What every terminal sends alike, whatever its character set.
const std::vector<Case>& commonCases() {
  // A modifier parameter less one is a set of bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta. On F1 Alt wins
  // over Ctrl and Ctrl over Shift, so 7 (Ctrl and Alt) gives 104 and 6 (Ctrl and Shift) gives 94.
  // Sums such as 94 + 5 count from F1 in the run of one modifier: Ctrl-F6 is five past Ctrl-F1.
  // Literals such as "\x1b" "1" are split because a hex escape takes in each hex digit that
  // follows it.
  static const std::vector<Case> table = {
      // Plain bytes, controls included.
      {"letters", "aZ", {B('a'), B('Z')}},
      {"flow and signal controls are keys", "\x03\x13\x11\x1a", {B(3), B(19), B(17), B(26)}},
      {"enter is 13, ctrl-j 10", "\r\n", {B(13), B(10)}},
      {"backspace both ways is 8", "\x7f\b", {B(8), B(8)}},
      {"tab", "\t", {B(9)}},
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
      {"shift pgup has the program's own code, shift pgdn is pgdn", "\x1b[5;2~\x1b[6;2~", {S(176), S(81)}},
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
      {"f11, f13-f20 are shift-f1, shift-f3..f10; f12 is f12",
       "\x1b[23~\x1b[24~\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[32~\x1b[33~\x1b[34~",
       {S(84), S(134), S(86), S(87), S(88), S(89), S(90), S(91), S(92), S(93)}},
      {"f12 with a modifier is shift-f2 with it", "\x1b[24;2~\x1b[24;5~", {S(85), S(95)}},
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

// A terminal of a one-byte character set: its bytes are the keys.
const std::vector<Case>& eightBitCases() {
  // In the second row the high byte cannot continue ESC O 2, so the unfinished sequence is dropped
  // and the byte is still delivered as a key.
  static const std::vector<Case> table = {
      {"high bytes", "\x80\xe1\xff", {B(128), B(225), B(255)}},
      {"high byte breaks a sequence", "\x1bO2\xe9", {B(0xe9)}},
  };
  return table;
}

// A UTF-8 terminal: characters become their PC codes.
const std::vector<Case>& utf8Cases() {
  static const std::vector<Case> table = {
      {"two-byte characters", "\u00e9\u00a3\u00fc\u00c7\u00df", {B(0x82), B(0x9c), B(0x81), B(0x80), B(0xe1)}},
      {"three-byte characters", "\u2500\u2591\u221a\u2554", {B(0xc4), B(0xb0), B(0xfb), B(0xc9)}},
      {"no-break space is 255", "\u00a0", {B(255)}},
      {"between ascii", "a\u00e9z", {B('a'), B(0x82), B('z')}},
      {"characters the pc lacks are refused", "\u20ac\u0153\U0001F600x",
       {R(0x20ac), R(0x153), R(0x1f600), B('x')}},
      {"pictures of controls are refused, not controls", "\u263a\u2302\u25d8", {R(0x263a), R(0x2302), R(0x25d8)}},
      {"c1 controls are refused", "\xc2\x9b\xc2\x80", {R(0x9b), R(0x80)}},
      // Malformed: each maximal piece is refused once, and decoding goes on.
      {"stray continuation bytes", "\x80\xbf" "a", {R(), R(), B('a')}},
      {"bytes that never lead", "\xc0\xc1\xf5\xff", {R(), R(), R(), R()}},
      {"overlong forms", "\xc0\xaf\xe0\x80\xaf", {R(), R(), R(), R(), R()}},
      {"surrogates", "\xed\xa0\x80", {R(), R(), R()}},
      {"past U+10FFFF", "\xf4\x90\x80\x80", {R(), R(), R(), R()}},
      {"lead broken off by ascii", "\xc3" "a", {R(), B('a')}},
      {"lead broken off by a control", "\xe2\x94\r", {R(), B(13)}},
      {"lead broken off by another character", "\xe2\x94\u00e9", {R(), B(0x82)}},
      {"lead broken off by a sequence", "\xf0\x9f\x1b[A", {R(), S(72)}},
      {"incomplete at the end", "\xe2\x94", {R()}},
      // With escape sequences.
      {"esc then a character", "\x1b\u00e9", {B(27), B(0x82)}},
      {"character breaks a sequence", "\x1bO2\u00e9", {B(0x82)}},
      {"character after a sequence", "\x1b[A\u2500", {S(72), B(0xc4)}},
  };
  return table;
}

struct Table {
  Encoding encoding;
  const char* label;
  // Points to a function's static table, which lives to the end of the program, so nothing is
  // copied or owned here.
  const std::vector<Case>* cases;
};

// The common cases are listed under both encodings, since ASCII and escape sequences must decode
// alike in each; the other two tables hold for one encoding only.
std::vector<Table> tables() {
  return {{Encoding::EightBit, "8-bit", &commonCases()},
          {Encoding::Utf8, "UTF-8", &commonCases()},
          {Encoding::EightBit, "8-bit", &eightBitCases()},
          {Encoding::Utf8, "UTF-8", &utf8Cases()}};
}

TEST(KeyDecoder, DecodesEachSequence) {
  for (const Table& t : tables()) {
    for (const Case& c : *t.cases) EXPECT_EQ(decode(t.encoding, {c.input}), c.keys) << t.label << ": " << c.name;
  }
}

// For an input of n bytes this makes one run byte by byte and n - 1 runs in two parts. ESC [ A cut
// after its first byte shows the point: the decoder has to hold the ESC, although next() is asked
// before the rest arrives.
TEST(KeyDecoder, SplitFeedsDecodeTheSame) {
  for (const Table& t : tables()) {
    for (const Case& c : *t.cases) {
      std::vector<Bytes> bytes;
      for (char ch : c.input) bytes.emplace_back(1, ch);
      EXPECT_EQ(decode(t.encoding, bytes), c.keys) << t.label << ": " << c.name << ", byte by byte";
      // Both parts are kept non-empty, so an input of one byte gets no run here.
      for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
        EXPECT_EQ(decode(t.encoding, {c.input.substr(0, cut), c.input.substr(cut)}), c.keys)
            << t.label << ": " << c.name << ", cut at " << cut;
      }
    }
  }
}

TEST(KeyDecoder, AltLetters) {
  const Bytes rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  // Scan codes run on along a keyboard row, so the first one and the column give the rest: e is
  // third in its row, 16 + 2 = 18, and m seventh in the last one, 44 + 6 = 50.
  const int first[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r) {
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      Keys want = {S(first[r] + static_cast<int>(i))};
      EXPECT_EQ(decode(Encoding::Utf8, {Bytes("\x1b") + rows[r][i]}), want) << "Alt-" << rows[r][i];
    }
  }
}

TEST(KeyDecoder, LoneEscapeWaitsForItsDeadline) {
  KeyDecoder d(Encoding::Utf8);
  EXPECT_FALSE(d.deadline());
  d.feed("a\x1b", kStart);
  // The a before the ESC comes out at once; only the ESC is held.
  EXPECT_EQ(d.next(kStart), B('a'));
  ASSERT_EQ(d.deadline(), kStart + KeyDecoder::kEscapePause);
  // The deadline itself counts as too late: one microsecond before it nothing comes, and exactly
  // on it the ESC does.
  EXPECT_FALSE(d.next(kStart + KeyDecoder::kEscapePause - 1));
  EXPECT_EQ(d.next(kStart + KeyDecoder::kEscapePause), B(27));
  EXPECT_FALSE(d.deadline());
  // Asking again at the same time must not give the ESC a second time.
  EXPECT_FALSE(d.next(kStart + KeyDecoder::kEscapePause));
}

// The pause in plain numbers, so that a change of it shows: a lone ESC waits 40 ms
// (40000 us) for the rest of a sequence, then it is the key ESC.
TEST(KeyDecoder, TheEscapePauseIsFortyMilliseconds) {
  struct Timed {
    Micros after;  // from the ESC to the look at the decoder, or to the byte after it
    Bytes rest;    // typed then, or nothing
    Keys keys;
  };
  // The last two rows are one microsecond apart: at 39999 the x joins the ESC as Alt-x, 44 + 1 =
  // 45, and at 40000 both are keys of their own.
  const Timed cases[] = {
      {0, "", {}},
      {39'999, "", {}},
      {40'000, "", {B(27)}},
      {40'001, "", {B(27)}},
      {39'999, "x", {S(45)}},
      {40'000, "x", {B(27), B('x')}},
  };
  for (const Timed& c : cases) {
    KeyDecoder d(Encoding::Utf8);
    d.feed("\x1b", kStart);
    EXPECT_EQ(d.deadline(), kStart + 40'000);
    // Rows with nothing more typed call no feed(), so there the passing of time alone has to
    // settle the ESC.
    if (!c.rest.empty()) d.feed(c.rest, kStart + c.after);
    Keys got;
    while (auto k = d.next(kStart + c.after)) got.push_back(*k);
    const std::string label = std::to_string(c.after) + " us, then \"" + c.rest + "\"";
    EXPECT_EQ(got, c.keys) << label;
    // Looking too early must not move the deadline: it stays where the ESC put it.
    if (c.keys.empty()) {
      EXPECT_EQ(d.deadline(), kStart + 40'000) << label << ": still pending";
    } else {
      EXPECT_FALSE(d.deadline()) << label;
    }
  }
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
    KeyDecoder d(Encoding::Utf8);
    d.feed("\x1b", kStart);
    // feed() receives these bytes while the ESC is still held, so it has to weigh its own time
    // against the deadline before it joins them. Otherwise the late x would become Alt-x.
    d.feed(c.rest, kStart + c.gap);  // no next() in between: the platform may not ask
    Keys got;
    while (auto k = d.next(kStart + c.gap)) got.push_back(*k);
    EXPECT_EQ(got, c.keys) << c.name;
  }
}

TEST(KeyDecoder, EachByteOfASequenceMovesTheDeadline) {
  KeyDecoder d(Encoding::Utf8);
  // One microsecond less than the pause, so each further byte arrives just in time.
  const Micros step = KeyDecoder::kEscapePause - 1;
  d.feed("\x1b[1", kStart);
  d.feed(";5", kStart + step);
  EXPECT_EQ(d.deadline(), kStart + step + KeyDecoder::kEscapePause);
  // This is 79998 us after the first bytes, far past their own deadline at 40000 but one short of
  // the moved one at 79999. The D fed next therefore still completes Ctrl-Left.
  EXPECT_FALSE(d.next(kStart + 2 * step));
  d.feed("D", kStart + 2 * step);
  EXPECT_EQ(d.next(kStart + 2 * step), S(115));
  EXPECT_FALSE(d.deadline());
}

// A character broken off by the pause is refused then, not held until the next key;
// what comes late is a byte of its own.
TEST(KeyDecoder, AnIncompleteCharacterIsRefusedAtItsDeadline) {
  KeyDecoder d(Encoding::Utf8);
  d.feed("\xe2", kStart);
  ASSERT_EQ(d.deadline(), kStart + KeyDecoder::kEscapePause);
  d.feed("\x94", kStart + KeyDecoder::kEscapePause - 1);  // in time: moves the deadline
  // The second byte came at pause - 1 and the full pause runs from there, which makes 79999 us
  // after the start.
  const Micros due = kStart + 2 * KeyDecoder::kEscapePause - 1;
  EXPECT_EQ(d.deadline(), due);
  EXPECT_FALSE(d.next(due - 1));
  // The two bytes held are one broken character, so they give one refusal and not two.
  EXPECT_EQ(d.next(due), R());
  EXPECT_FALSE(d.deadline());
  // In time this byte would have completed E2 94 80, the character U+2500; now it is a stray
  // continuation byte with a refusal of its own.
  d.feed("\x80", due);
  EXPECT_EQ(d.next(due), R());
  EXPECT_FALSE(d.next(due));
}

}  // namespace
}  // namespace corvane
