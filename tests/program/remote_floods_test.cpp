// A hostile remote side floods the terminal with what makes it act: bells, requests
// for answers, printing. Whatever the flood, what it draws out of the program is
// bounded: a bell per frame, an answer of each kind per chunk of received text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "program_fixture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

class RemoteFloods : public ProgramFixture {
 protected:
  void SetUp() override { startQuietly(); }
};

// Each burst arrives whole and is shown in several chunks before the program waits
// again: the frame drawn then rings the bell once.
TEST_F(RemoteFloods, BellsRingOncePerFrame) {
  deliverIn(millis(100), Bytes(1000, '\a'));
  deliverIn(millis(300), "text" + Bytes(1000, '\a') + "more");
  deliverIn(millis(500), "no bell here");
  runLoop();
  EXPECT_THAT(platform.bell().times(), ElementsAre(millis(100), millis(300)));
}

// 1000 requests arriving at once are shown in chunks of at most 255 bytes (85 whole
// requests): each chunk draws one answer.
TEST_F(RemoteFloods, AnswersOnePerChunk) {
  state().terminalType = TerminalType::Ansi;
  Bytes flood;
  for (int i = 0; i < 1000; ++i) flood += "\x1b[c";
  deliverIn(millis(100), flood);
  runLoop();
  Bytes expected;
  for (std::size_t chunk = 0; chunk < (flood.size() + 254) / 255; ++chunk) expected += "\x1b[?1;11c";
  EXPECT_EQ(remote().sentText(), expected);
}

}  // namespace
}  // namespace corvane
