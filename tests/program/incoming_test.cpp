/*
 * Exercises the path of received bytes from the line queue through the strip table to the screen,
 * the capture file, the print buffer and any watcher. The screen cases are a table run by one
 * parameterized test; stripChunk, flushPrinter and appendToPrintBuffer are also called directly to
 * pin down their limits. The other tests deliver bytes to the scripted remote, call
 * processIncoming and compare session state and output. Many expected numbers follow from the
 * chunk size: one pass takes at most 255 bytes at a time and looks for a key between chunks.
 */
#include "platform/control_codes.h"
#include "program/incoming.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "session/resume.h"
#include "session/session_fixture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

// ---------------------------------------------------------------------------------
// What received bytes do to the screen: each case pushes its chunks one at a time
// through the path (so sequences split across chunks are covered) and checks rows,
// cursor and what was answered on the line.

struct ScreenCase {
  const char* name;
  bool earlier;  // the earlier edition
  TerminalType type;
  std::vector<Bytes> chunks;
  std::vector<std::pair<int, std::string>> rows;  // row number, text without trailing blanks
  std::pair<int, int> cursor;
  // Compared in every case, so the empty default demands that nothing was sent on the line.
  Bytes answered = {};
  // Runs after the terminal type is set and before the first chunk, so it may change the type
  // again.
  std::function<void(Session&)> setup = {};
};

constexpr bool kCurrent = false;
constexpr bool kEarlier = true;

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// in place of a dump of the object's bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class IncomingScreen : public SessionFixture, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(IncomingScreen, ShowsChunks) {
  const ScreenCase& c = GetParam();
  Session& s = useEdition(c.earlier ? Edition::earlier() : Edition::current());
  s.state.terminalType = c.type;
  if (c.setup) c.setup(s);
  for (const Bytes& chunk : c.chunks) {
    remote().deliverNow(chunk);
    // One pass for each chunk: a sequence cut in two is recognized only if the emulation keeps its
    // partial state between calls.
    processIncoming(s);
  }
  for (const auto& [r, text] : c.rows) EXPECT_EQ(row(r), text) << "row " << r << "\n" << screenDump();
  EXPECT_EQ(cursor(), c.cursor);
  EXPECT_EQ(remote().sentText(), c.answered);
}

// 80 of these fill row 1 and the other 5 go to row 2, which leaves the cursor in column 6.
const std::string k85(85, 'x');

// Bytes with an explicit length are needed where the text holds a NUL, since a plain literal would
// end there. In the VT52 address each byte is the position plus 31: '%' (37) gives row 6 and '('
// (40) column 9, so X lands after eight blanks and the cursor stands in column 10. The ANSI clear
// does not home the cursor, so C appears in column 3, where AB had left it.
INSTANTIATE_TEST_SUITE_P(
    Cases, IncomingScreen,
    ::testing::Values(
        ScreenCase{"CrLfStartsTheNextRow", kCurrent, TerminalType::None, {"AB\r\nC"}, {{1, "AB"}, {2, "C"}}, {2, 2}},
        ScreenCase{"LfAloneKeepsTheColumn", kCurrent, TerminalType::None, {"AB\nC"}, {{1, "AB"}, {2, "  C"}}, {2, 4}},
        ScreenCase{"CrAloneReturnsOnTheSameRow", kCurrent, TerminalType::None, {"ABC\rX"}, {{1, "XBC"}}, {1, 2}},
        ScreenCase{"BackspaceErasesLeft", kCurrent, TerminalType::Ansi, {"ABC\b", "D"}, {{1, "ABD"}}, {1, 4}},
        ScreenCase{"FormFeedClearsTheScreen", kCurrent, TerminalType::None, {"AB\r\nCD\x0c", "E"}, {{1, "E"}, {2, ""}}, {1, 2}},
        ScreenCase{"TextWrapsAfterColumn80", kCurrent, TerminalType::Ansi, {k85}, {{1, std::string(80, 'x')}, {2, "xxxxx"}}, {2, 6}},
        ScreenCase{"NulReachesTheScreenWhenStrippingIsOff", kCurrent, TerminalType::None, {Bytes("A\0B", 3)},
                   {{1, Bytes("A\0B", 3)}}, {1, 4}},
        ScreenCase{"EscWithTypeNoneIsShownAsItsGlyph", kCurrent, TerminalType::None, {"\x1b[2J"}, {{1, "\x1b[2J"}}, {1, 5}},
        ScreenCase{"AnsiClearSplitAcrossChunks", kCurrent, TerminalType::Ansi, {"AB", "\x1b", "[2", "J", "C"}, {{1, "  C"}}, {1, 4}},
        ScreenCase{"GraphicsSetMapsLettersUntilDesignatedBack", kCurrent, TerminalType::Ansi, {"\x1b(", "0lqk\x1b(B", "lqk"},
                   {{1, "\xda\xc4\xbflqk"}}, {1, 7}},
        // The character set outlives a change of terminal type (Alt-O to none).
        ScreenCase{"GraphicsSetMapsWithTypeNoneToo", kCurrent, TerminalType::None, {"lqk\x1b\r\n"}, {{1, "\xda\xc4\xbf\x1b"}}, {2, 1},
                   {}, [](Session& s) {
                     // The case starts with type None, which would show the designation as text;
                     // the type is therefore ANSI while ESC ( 0 is received, and two steps of the
                     // cycle bring it back to none with the graphics set still selected.
                     s.state.terminalType = TerminalType::Ansi;
                     s.emulation->receive("\x1b(0");
                     s.emulation->cycleTerminalType();  // VT52
                     s.emulation->cycleTerminalType();  // none
                   }},
        ScreenCase{"Vt52AddressSplitAcrossChunks", kCurrent, TerminalType::Vt52, {"\x1bY", "%", "(X"}, {{6, "        X"}}, {6, 10}},
        ScreenCase{"StatusRequestSplitAcrossChunksIsAnswered", kCurrent, TerminalType::Ansi, {"ab\x1b[6", "n"}, {{1, "ab"}}, {1, 3},
                   "\x1b[1;3R"},
        ScreenCase{"EarlierCrLfMovesOnce", kEarlier, TerminalType::None, {"A\r\nB"}, {{1, "A"}, {2, "B"}}, {2, 2}},
        ScreenCase{"EarlierCrAloneStartsANewLine", kEarlier, TerminalType::None, {"ABC\rX"}, {{1, "ABC"}, {2, "X"}}, {2, 2}},
        ScreenCase{"EarlierLfAloneDoesNothing", kEarlier, TerminalType::None, {"AB\nC", "\n\nD"}, {{1, "ABCD"}, {2, ""}}, {1, 5}},
        ScreenCase{"EarlierBackspaceErasesLeft", kEarlier, TerminalType::None, {"ABC\bD"}, {{1, "ABD"}}, {1, 4}},
        // The earlier edition interprets nothing, whatever the state says, and keeps no
        // character set.
        ScreenCase{"EarlierShowsAClearSequenceAsText", kEarlier, TerminalType::Ansi, {"\x1b[2J"}, {{1, "\x1b[2J"}}, {1, 5}},
        ScreenCase{"EarlierNeverMapsGraphics", kEarlier, TerminalType::None, {"lqk"}, {{1, "lqk"}}, {1, 4}}),
    [](const ::testing::TestParamInfo<ScreenCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------------------------
// The strip table.

struct StripCase {
  const char* name;
  StripTable table;
  Bytes in;
  // Has an effect only when the table holds at least one pair: the case "off keeps NULs" passes
  // true and still keeps them.
  bool deleteNuls;
  Bytes out;
};

// Fills the table from slot 0 in list order, which is the order of application, and leaves count
// at the number of pairs. The list must fit the table, as the slots are indexed directly.
StripTable pairs(std::initializer_list<StripPair> list) {
  StripTable t;
  for (const StripPair& p : list) t.pairs[static_cast<std::size_t>(t.count++)] = p;
  return t;
}

TEST(StripChunk, AppliesPairsInOrderAndDeletesNuls) {
  const Bytes nul(1, '\0');
  // The second pair stays in its slot but lies beyond count, so "ab" ends as "bb" and not as "cc".
  StripTable onlyFirstOfTwo = pairs({{'a', "b"}, {'b', "c"}});
  onlyFirstOfTwo.count = 1;
  // Each pair runs over the whole result of the pair before it: with a to b and then b to a, "ab"
  // becomes "bb" and then "aa". NULs are deleted after the first pair and before the second, so a
  // first pair can still turn a NUL into N, while a second pair finds none left. A NUL put in by
  // the first pair goes the same way: "cab" ends as "cb".
  const StripCase cases[] = {
      {"off keeps NULs", StripTable{}, "A" + nul + "B", true, "A" + nul + "B"},
      {"any pair deletes NULs", pairs({{'z', "y"}}), nul + "A" + nul + nul + "B" + nul, true, "AB"},
      {"replacement", pairs({{'a', "o"}}), "banana", true, "bonono"},
      {"no replacement deletes", pairs({{'x', ""}}), "axbxxc", true, "abc"},
      {"replacement equal to strip byte", pairs({{'a', "a"}}), "aaa", true, "aaa"},
      {"later pairs see earlier replacements", pairs({{'a', "b"}, {'b', "c"}}), "ab", true, "cc"},
      {"inserted bytes are not examined again", pairs({{'a', "b"}, {'b', "a"}}), "ab", true, "aa"},
      {"count limits the pairs used", onlyFirstOfTwo, "ab", true, "bb"},
      {"replacement by NUL deletes", pairs({{'a', nul}}), "cab", true, "cb"},
      {"first pair may replace NUL", pairs({{'\0', "N"}}), "A" + nul + "B", true, "ANB"},
      {"NULs are gone before a second pair", pairs({{'x', "y"}, {'\0', "N"}}), "A" + nul + "x", true, "Ay"},
      {"earlier edition keeps NULs", pairs({{'a', "b"}}), "a" + nul, false, "b" + nul},
      {"high bytes", pairs({{'\xb0', "#"}, {'\x7f', ""}}), "\xb0\x7f\xb0", true, "##"},
  };
  for (const StripCase& c : cases) EXPECT_EQ(stripChunk(c.table, c.in, c.deleteNuls), c.out) << c.name;
}

// ---------------------------------------------------------------------------------
// Capture, printer echo, keys between chunks, flow control.

class Incoming : public SessionFixture {
 protected:
  // A waiting key makes processIncoming throw KeyInterrupt through this helper, with the rest of
  // the bytes still queued.
  void push(ByteView bytes) {
    remote().deliverNow(bytes);
    processIncoming(session());
  }
  void startCapture(const char* name) {
    state().captureOn = true;
    state().captureFileName = name;
    session().captureSlot = platform.files().open(name, OpenMode::Append);
  }
  // Closes the slot before reading the file back. captureOn stays set with no slot behind it, so
  // call this only after the last push.
  std::string endCapture(const char* name) {
    session().captureSlot->close();
    session().captureSlot.reset();
    return readFile(name);
  }
  // Width 255: the printer inserts no line breaks of its own.
  void startPrintout() {
    platform.printers().setPrinterWidth("LPT1:", 255);
    state().printoutActive = true;
    session().printerSlot = platform.printers().openPrinter("LPT1:");
  }
  // Output accumulates until the log is cleared, so later checks in a test repeat the earlier
  // text.
  Bytes printed() { return platform.printerLog().output("LPT1:"); }
};

// The file gets the chunk after stripping: \xe9 has become e and the NUL is gone, since the table
// holds a pair. CR LF and the escape sequence are kept, and nothing is added at the end of a
// chunk.
TEST_F(Incoming, CaptureGetsTheStrippedChunkUnterminated) {
  state().stripTable = pairs({{'\xe9', "e"}});
  startCapture("CAP.TXT");
  push(Bytes("caf\xe9\r\n\0ok", 9));
  push("\x1b[K");
  EXPECT_EQ(endCapture("CAP.TXT"), "cafe\r\nok\x1b[K");
  EXPECT_EQ(row(1), "cafe");
  EXPECT_EQ(row(2), "ok[K");
}

TEST_F(Incoming, EarlierEditionCapturesLineFeedsAndNulsItDoesNotShow) {
  useEdition(Edition::earlier());
  state().stripTable = pairs({{'\xe9', "e"}});
  startCapture("CAP.TXT");
  // Seven bytes arrive and seven are captured; the row shows six, because this edition ignores the
  // LF on the screen but keeps the NUL.
  push(Bytes("caf\xe9\n\0!", 7));
  EXPECT_EQ(endCapture("CAP.TXT"), Bytes("cafe\n\0!", 7));
  EXPECT_EQ(row(1), Bytes("cafe\0!", 6));
}

TEST_F(Incoming, PrinterGetsTextWithBackspacesApplied) {
  startPrintout();
  push("AB\bC\r");
  EXPECT_EQ(printed(), "AC\r");
  push("D");
  // D is still in the print buffer, so the two backspaces erase E and then D across the chunk
  // border. Printing stops after the CR, and the LF waits for the next line.
  push("E\b\bF\r\n");
  EXPECT_EQ(printed(), "AC\rF\r");
  EXPECT_EQ(state().printBuffer, "\n");
}

TEST_F(Incoming, PrinterEchoIsSuspendedWhileTransmitting) {
  startPrintout();
  state().transmitting = true;
  push("AB\r");
  EXPECT_EQ(printed(), "");
  // The text is not held back for later either: it would otherwise come out once transmitting
  // ends.
  EXPECT_EQ(state().printBuffer, "");
  EXPECT_EQ(row(1), "AB");
}

TEST_F(Incoming, KeyDuringALongBurstIsActedOnAfterTheFirstChunk) {
  remote().deliverNow(std::string(600, 'z'));
  keys().pressNow(pckeys::alt('x'));
  try {
    processIncoming(session());
    // FAIL() records the failure and returns from the test; it does not throw, so the handler
    // below sees only the interrupt.
    FAIL() << "the key did not interrupt";
  } catch (const KeyInterrupt& interrupt) {
    EXPECT_EQ(interrupt.key, pckeys::alt('x'));
  }
  // The first chunk of 255 bytes is shown in full before the key is read: three rows of 80 make
  // 240, and 15 go to row 4.
  EXPECT_EQ(remote().queued(), 600u - 255u);
  EXPECT_EQ(row(1), std::string(80, 'z'));
  EXPECT_EQ(row(4), std::string(15, 'z'));
}

// A command waiting for an answer (a modem's CONNECT, a pacing prompt) sees the text as
// shown, chunk by chunk, also when a key breaks the burst off; the watcher before it
// comes back when it is done.
TEST_F(Incoming, AWatcherSeesEachShownChunkAfterStripping) {
  state().stripTable = pairs({{'\r', ""}});
  Bytes outer, inner;
  WatchIncoming outerWatch(session(), [&](ByteView chunk) { outer += chunk; });
  {
    WatchIncoming innerWatch(session(), [&](ByteView chunk) { inner += chunk; });
    remote().deliverNow("CONNECT\r\n" + std::string(300, 'z'));
    keys().pressNow(pckeys::alt('x'));
    EXPECT_THROW(processIncoming(session()), KeyInterrupt);
    // The chunk is cut at 255 bytes before stripping: 9 bytes of CONNECT\r\n and 246 z. The CR is
    // then removed, so the watcher sees 254 bytes.
    EXPECT_EQ(inner, "CONNECT\n" + std::string(255 - 9, 'z'));
  }
  push("ok\r");
  // Once innerWatch is destroyed, the outer watcher gets the 54 z left in the queue and the new
  // text, while inner stays as it was.
  EXPECT_EQ(outer, std::string(300 - 246, 'z') + "ok");
  EXPECT_EQ(inner.size(), 255u - 1u);
}

TEST_F(Incoming, NoKeyIsReadWhileAnAltKeyIsBeingEntered) {
  state().tempAltEntry = true;
  keys().pressNow(pckeys::plain('q'));
  push("12345\r\n678");
  EXPECT_EQ(row(2), "678");
  EXPECT_EQ(state().savedRow, 2);
  EXPECT_EQ(state().savedColumn, 4);
  // The key must still be waiting: had the path read it, push would have thrown and the key would
  // be lost to the entry in progress.
  EXPECT_TRUE(platform.pollKey().has_value());
}

TEST_F(Incoming, SplitScreenShowsTextAtTheSavedPlaceAndReturnsToRow25) {
  state().splitScreenOn = true;
  state().savedRow = 5;
  state().savedColumn = 3;
  state().splitColumn = 7;
  screen().moveCursor(25, 7);
  // The text starts at the saved row 5, column 3, and moves the saved column to 5. The visible
  // cursor then goes back to splitColumn on row 25.
  push("AB");
  EXPECT_EQ(row(5), "  AB");
  EXPECT_EQ(state().savedRow, 5);
  EXPECT_EQ(state().savedColumn, 5);
  EXPECT_EQ(cursor(), std::make_pair(25, 7));
  EXPECT_TRUE(screen().cursorVisible());
}

// XOFF on every chunk that starts with fewer than 128 bytes free, one XON at the end.
TEST_F(Incoming, FlowControlFollowsTheFreeSpaceOfTheQueue) {
  struct Case {
    std::size_t delivered;
    std::size_t xoffs;
  };
  // 5000 bytes keep the 4096-byte queue full for the first five chunks.
  for (const Case c : {Case{100, 0}, Case{3968, 0}, Case{3969, 1}, Case{5000, 5}}) {
    remote().clearSent();
    remote().deliverNow(std::string(c.delivered, '.'));
    processIncoming(session());
    const Bytes expected = c.xoffs ? Bytes(c.xoffs, kXoff) + kXon : Bytes();
    EXPECT_EQ(remote().sentText(), expected) << c.delivered << " bytes";
    EXPECT_EQ(remote().queued(), 0u);
    EXPECT_FALSE(state().xoffSent);
  }
}

TEST_F(Incoming, XonWaitsUntilTheQueueIsEmpty) {
  remote().deliverNow(std::string(4000, '.'));
  keys().pressNow(pckeys::plain('k'));
  EXPECT_THROW(processIncoming(session()), KeyInterrupt);
  // 4000 queued bytes leave 96 free, hence the XOFF. After one chunk 351 are free, yet no XON goes
  // out, because 3745 bytes are still queued.
  EXPECT_EQ(remote().sentText(), Bytes(1, kXoff));
  EXPECT_TRUE(state().xoffSent);
  processIncoming(session());
  EXPECT_EQ(remote().sentText(), Bytes({kXoff, kXon}));
}

// ---------------------------------------------------------------------------------
// The printer buffer.

TEST_F(Incoming, FlushPrinterSendsWholeLinesAndLongText) {
  struct Case {
    Bytes buffer, printed, left;
  };
  // Everything up to the last CR is printed, and a remainder without a CR is sent too once it is
  // longer than 220 bytes. Backspaces with nothing to erase are dropped, but a buffer holding a
  // single backspace is left alone.
  const Case cases[] = {
      {"AB\bC\r", "AC\r", ""},
      {"\b", "", "\b"},
      {"\b\bX", "", "X"},
      {"X\b", "", ""},
      {"AB\r\nCD\rE", "AB\r\nCD\r", "E"},
      {std::string(220, 'p'), "", std::string(220, 'p')},
      {std::string(221, 'p'), std::string(221, 'p'), ""},
      {"ab\r" + std::string(221, 'p'), "ab\r" + std::string(221, 'p'), ""},
  };
  startPrintout();
  for (const Case& c : cases) {
    platform.printerLog().clear();
    // With the log emptied and a slot newly opened, printed() shows only what this case's flush
    // sent.
    session().printerSlot = platform.printers().openPrinter("LPT1:");
    state().printBuffer = c.buffer;
    flushPrinter(session());
    EXPECT_EQ(printed(), c.printed) << c.buffer;
    EXPECT_EQ(state().printBuffer, c.left) << c.buffer;
  }
}

TEST_F(Incoming, AppendingPast255BytesIsStringTooLongAndKeepsTheBuffer) {
  startPrintout();
  state().printBuffer = std::string(200, 'p');
  try {
    // 200 and 56 make 256, one over the limit. The length is checked before anything is changed,
    // so the old text survives and nothing is printed.
    appendToPrintBuffer(session(), std::string(56, 'q'));
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.condition(), ErrorCondition::StringTooLong);
  }
  EXPECT_EQ(state().printBuffer, std::string(200, 'p'));
  EXPECT_EQ(printed(), "");
  // 255 is still accepted, and being over 220 it is printed at once without a CR.
  appendToPrintBuffer(session(), std::string(55, 'q'));
  EXPECT_EQ(printed(), std::string(200, 'p') + std::string(55, 'q'));
  EXPECT_EQ(state().printBuffer, "");
}

}  // namespace
}  // namespace corvane
