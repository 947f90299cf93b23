// A form feed from the line clears the text area of the real program's screen and
// leaves row 25 as it was drawn, in each terminal type and in corvane-lite.
#include <gtest/gtest.h>

#include <string>

#include "e2e/program_harness.h"

namespace corvane::e2e {
namespace {

struct FormFeedCase {
  const char* name;
  const char* binary;
  int settingsCount;
  const char* proceed;  // the ready marker
  // Read only when settingsCount is 30; the 29-setting case leaves it empty and sets no terminal
  // type.
  const char* termType;
};

void PrintTo(const FormFeedCase& c, std::ostream* os) { *os << c.name; }

class FormFeedOnScreen : public ::testing::TestWithParam<FormFeedCase> {};

TEST_P(FormFeedOnScreen, ClearsTheTextAreaAndLeavesRow25Drawn) {
  const FormFeedCase& c = GetParam();
  ProgramOnLine run;
  Settings settings = settingsForDevice(run.line.devicePath(), c.settingsCount);
  if (c.settingsCount == 30) setValue(settings, "Term. type", c.termType);
  run.start(c.binary, settings, c.settingsCount);
  TmuxPane& pane = *run.pane;
  // The ready marker alone is not enough: if row 25 were still blank here, the copy taken next
  // would be empty and the final comparison would prove nothing.
  ASSERT_TRUE(pane.waitForScreen([&](const PaneScreen& s) { return s.contains(c.proceed) && !s.row(25).empty(); }))
      << pane.lastDump();
  const std::string row25 = pane.last()->row(25);

  // The literal is split because a hex escape takes every hex digit after it: unsplit, the "af" of
  // "after" would join \x0c. Finding "after" on row 1 shows that the form feed also moved the
  // cursor to the top.
  run.line.send("before\r\n\x0c" "after");
  ASSERT_TRUE(pane.waitForScreen([](const PaneScreen& s) { return s.row(1) == "after"; })) << pane.lastDump();
  const PaneScreen screen = *pane.last();
  for (int r = 2; r <= 24; ++r) EXPECT_EQ(screen.row(r), "") << "row " << r << "\n" << screen.dump();
  EXPECT_EQ(screen.row(25), row25) << screen.dump();
}

// The last argument names each test from its case, so names must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Types, FormFeedOnScreen,
    ::testing::Values(FormFeedCase{"Tty", CORVANE_BINARY, 30, "===Proceed...", "TTY"},
                      FormFeedCase{"Ansi", CORVANE_BINARY, 30, "===Proceed...", "ANSI"},
                      FormFeedCase{"Vt52", CORVANE_BINARY, 30, "===Proceed...", "VT52"},
                      FormFeedCase{"Lite", CORVANE_LITE_BINARY, 29, "===Proceed ...", ""}),
    [](const ::testing::TestParamInfo<FormFeedCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace corvane::e2e
