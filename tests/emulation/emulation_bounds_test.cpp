// Whatever arrives on the line, the cursor stays on the screen, the print buffer stays
// within its 255 bytes and the sequence being read within its bounds, after every chunk.
#include <gtest/gtest.h>

#include <random>

#include "emulation/switched_terminal.h"
#include "emulation/escape_interpreter.h"
#include "program/incoming.h"
#include "session/resume.h"
#include "session/session_fixture.h"

namespace corvane {
namespace {

// Mostly the stuff of sequences, so that long and broken ones come up often.
Bytes randomChunk(std::mt19937& random) {
  static const Bytes kLongNumber(300, '7');
  static const ByteView kPieces[] = {kLongNumber, "\x1b", "\x1b[", "\x1b(", "\x1b)", "\x1bY", "0", "1", "2", "5", "9", "99999",
                                     ";", ";;;;;;;;;;;;", "?", "H", "f", "A", "B", "C", "D", "J", "K", "m", "n",
                                     "i", "l", "h", "r", "t", "x", "j", "Z", "E", "M", "F", "G", "<", "]", "^",
                                     "_", "X", "\r", "\n", "\b", "\x07", "\x0c", "\x1c", "\x1d", "text"};
  const std::size_t length = 1 + random() % 255;
  Bytes chunk;
  while (chunk.size() < length) {
    if (random() % 8 == 0) {
      chunk += static_cast<char>(random() % 256);
    } else {
      chunk += kPieces[random() % std::size(kPieces)];
    }
  }
  chunk.resize(length);
  return chunk;
}

class EmulationBounds : public SessionFixture, public ::testing::WithParamInterface<unsigned> {};

TEST_P(EmulationBounds, HoldAfterEveryChunk) {
  std::mt19937 random(GetParam());
  platform.printers().setPrinterWidth("LPT1:", 255);
  session().defaults.printPort = "LPT1:";
  state().terminalType = TerminalType::Ansi;
  state().splitScreenOn = GetParam() % 2 == 1;
  state().splitColumn = 40;
  for (int n = 0; n < 400; ++n) {
    // Now and then Alt-O, which may fall in the middle of a sequence.
    if (random() % 16 == 0) cycleTerminalType(state());
    remote().deliverNow(randomChunk(random));
    try {
      processIncoming(session());
    } catch (const Resume&) {
      // A printer buffer past 255 bytes sends the program back to the terminal loop.
    }
    const Screen& s = screen();
    ASSERT_TRUE(s.width() == 80 || s.width() == 40);
    ASSERT_GE(s.cursorRow(), 1);
    ASSERT_LE(s.cursorRow(), Screen::kRows);
    ASSERT_GE(s.cursorColumn(), 1);
    ASSERT_LE(s.cursorColumn(), s.width());
    ASSERT_LE(state().printBuffer.size(), 255u);
    const EscapeCommand& cmd = dynamic_cast<const SwitchedTerminal&>(*session().emulation).classic().parser().command();
    ASSERT_LE(cmd.textLength, kMaxParameterText);
    ASSERT_GE(cmd.count, 1u);
    ASSERT_LE(cmd.count, kMaxParameters);
    for (const int v : cmd.values) {
      ASSERT_GE(v, 0);
      ASSERT_LE(v, kMaxParameterValue);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, EmulationBounds, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

}  // namespace
}  // namespace corvane
