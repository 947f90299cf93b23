// Rows that received text and sequences push off the top of the screen are told to the
// screen's scrolled-off listener, in order, as they were, and so are the rows of a clear
// of the whole text area; erasing less loses rows without a word, and so does a scroll
// down, which drops row 24.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "program/incoming.h"
#include "session/screen_text.h"
#include "session/session_fixture.h"

namespace corvane {
namespace {

struct ScrolledOffCase {
  const char* name;
  TerminalType type;
  std::pair<int, int> start;  // the cursor before; rows 1-24 hold "row 1" to "row 24"
  std::vector<Bytes> chunks;
  std::vector<std::string> told;  // the rows told, trailing blanks removed
};

void PrintTo(const ScrolledOffCase& c, std::ostream* os) { *os << c.name; }

class ScrolledOff : public SessionFixture, public ::testing::WithParamInterface<ScrolledOffCase> {};

TEST_P(ScrolledOff, TellsTheRowsThatLeaveTheTop) {
  const ScrolledOffCase& c = GetParam();
  state().terminalType = c.type;
  for (int r = 1; r <= 24; ++r) {
    screen().moveCursor(r, 1);
    print(session(), "row " + std::to_string(r));
  }
  std::vector<std::string> told;
  screen().setScrolledOff([&](std::span<const Screen::Code> row) {
    std::string text;
    for (Screen::Code code : row) text += static_cast<char>(Screen::unpack(code).ch);
    told.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
  });
  screen().moveCursor(c.start.first, c.start.second);
  for (const Bytes& chunk : c.chunks) {
    remote().deliverNow(chunk);
    processIncoming(session());
  }
  EXPECT_EQ(told, c.told) << screenDump();
}

// "row 1" to "row 24": all of the text area, as a clear tells it.
const std::vector<std::string> kAllRows = [] {
  std::vector<std::string> rows;
  for (int r = 1; r <= 24; ++r) rows.push_back("row " + std::to_string(r));
  return rows;
}();

constexpr auto A = TerminalType::Ansi;
constexpr auto V = TerminalType::Vt52;
constexpr auto N = TerminalType::None;

INSTANTIATE_TEST_SUITE_P(
    Cases, ScrolledOff,
    ::testing::Values(
        ScrolledOffCase{"LineFeedsAtTheBottom", N, {24, 9}, {"\n", "\r\n"}, {"row 1", "row 2"}},
        ScrolledOffCase{"LineFeedAboveTheBottomScrollsNothing", N, {23, 1}, {"\n"}, {}},
        ScrolledOffCase{"TextWrappingOutOfRow24", A, {24, 79}, {"xyz"}, {"row 1"}},
        ScrolledOffCase{"FormFeedClears", N, {24, 1}, {"\x0c"}, kAllRows},
        ScrolledOffCase{"AnsiIndexAndNextLine", A, {24, 1}, {"\x1b" "D\x1b", "E"}, {"row 1", "row 2"}},
        ScrolledOffCase{"AnsiCursorRightPastTheLastCell", A, {24, 79}, {"\x1b[3C"}, {"row 1"}},
        ScrolledOffCase{"AnsiReverseIndexDropsRow24Untold", A, {1, 1}, {"\x1bM"}, {}},
        ScrolledOffCase{"AnsiErasesLess", A, {12, 5}, {"\x1b[J\x1b[1J\x1b[2K\x1b[1K\x1b[K"}, {}},
        ScrolledOffCase{"AnsiClearsTheScreen", A, {12, 5}, {"\x1b[2J", "\x1b[2J"}, kAllRows},
        ScrolledOffCase{"Vt52RightFromTheLastCell", V, {24, 80}, {"\x1b", "C"}, {"row 1"}},
        ScrolledOffCase{"Vt52ReverseLineFeedDropsRow24Untold", V, {1, 1}, {"\x1bI"}, {}},
        ScrolledOffCase{"Vt52ClearsAndColumnSwitches", V, {12, 5}, {"\x1bJ\x1bj\x1bK\x1bt\x1bm\x1bl"}, {}}),
    [](const ::testing::TestParamInfo<ScrolledOffCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace corvane
