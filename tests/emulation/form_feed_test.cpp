// A form feed from the line clears the text area and leaves row 25 as it was drawn, in
// every terminal type and in the earlier edition's plain display; text after it starts
// at the top left.
#include <gtest/gtest.h>

#include <string>

#include "program/incoming.h"
#include "session/screen_text.h"
#include "session/session_fixture.h"
#include "session/status_line.h"

namespace corvane {
namespace {

struct FormFeedCase {
  const char* name;
  bool earlier;  // the earlier edition's plain display
  TerminalType type;
  Bytes received;  // "\f" in it; "after" follows it
};

void PrintTo(const FormFeedCase& c, std::ostream* os) { *os << c.name; }

class FormFeed : public SessionFixture, public ::testing::WithParamInterface<FormFeedCase> {};

TEST_P(FormFeed, ClearsRows1To24AndKeepsRow25) {
  const FormFeedCase& c = GetParam();
  Session& s = useEdition(c.earlier ? Edition::earlier() : Edition::current());
  s.state.terminalType = c.type;
  drawStatusLine(s);
  const std::string row25 = row(25);
  ASSERT_FALSE(row25.empty());
  for (int r = 1; r <= 24; ++r) {
    screen().moveCursor(r, 1);
    print(s, "row " + std::to_string(r));
  }
  screen().moveCursor(12, 30);
  screen().setColours(14, 1);
  remote().deliverNow(c.received);
  processIncoming(s);

  EXPECT_EQ(row(1), "after") << screenDump();
  for (int r = 2; r <= 24; ++r) EXPECT_EQ(row(r), "") << "row " << r << "\n" << screenDump();
  EXPECT_EQ(screen().colourAt(24, 80), (Colour{14, 1})) << "erased in the colours in effect";
  EXPECT_EQ(row(25), row25) << screenDump();
  EXPECT_EQ(cursor(), std::make_pair(1, 6));
}

constexpr auto A = TerminalType::Ansi;
constexpr auto V = TerminalType::Vt52;
constexpr auto N = TerminalType::None;

INSTANTIATE_TEST_SUITE_P(
    Cases, FormFeed,
    ::testing::Values(FormFeedCase{"Tty", false, N, "text\fafter"},
                      FormFeedCase{"AnsiAfterASequence", false, A, "\x1b[5;5Htext\fafter"},
                      FormFeedCase{"AnsiInGraphics", false, A, "\x1b(0qq\f\x1b(Bafter"},
                      FormFeedCase{"Vt52AfterASequence", false, V, "\x1bY%%text\fafter"},
                      FormFeedCase{"PlainDisplay", true, N, "text\fafter"}),
    [](const ::testing::TestParamInfo<FormFeedCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace corvane
