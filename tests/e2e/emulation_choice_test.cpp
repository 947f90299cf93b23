// The emulation as the real program chooses it, in a terminal: the arrow keys send the
// forms of the type read from corvane.def from the first key, and -e vt220 gives VT220
// (UTF-8 both ways, the editing keys as xterm sends them, F12 for the summary).
#include <gtest/gtest.h>

#include <string>

#include "e2e/program_harness.h"

namespace corvane::e2e {
namespace {

TEST(EmulationChoice, ArrowKeysFollowTheTypeReadFromTheSettings) {
  const struct {
    const char* type;
    std::string up;
  } cases[] = {{"ANSI", "\x1b[A"}, {"VT52", "\x1b" "A"}, {"VT220", "\x1b[A"}};
  for (const auto& c : cases) {
    ProgramOnLine run;
    Settings settings = settingsForDevice(run.line.devicePath());
    setValue(settings, "Term. type", c.type);
    run.start(CORVANE_BINARY, settings);
    ASSERT_TRUE(run.pane->waitForText(kProceed)) << run.pane->lastDump();
    run.pane->keys({"Up"});
    run.pane->type("#");
    EXPECT_EQ(run.line.receiveUntil("#"), c.up + "#") << c.type;
  }
}

// Outside VT220 a character the PC's set lacks is refused, as ever.
TEST(EmulationChoice, AnsiRefusesACharacterThePcLacks) {
  ProgramOnLine run;
  Settings settings = settingsForDevice(run.line.devicePath());
  setValue(settings, "Term. type", "ANSI");
  run.start(CORVANE_BINARY, settings);
  ASSERT_TRUE(run.pane->waitForText(kProceed)) << run.pane->lastDump();
  run.pane->type("\xe2\x82\xac#");
  EXPECT_EQ(run.line.receiveUntil("#"), "#");
}

TEST(EmulationChoice, Vt220FromTheCommandLine) {
  ProgramOnLine run;
  writeFile(run.dir / "corvane.def", defaultsFileBytes(settingsForDevice(run.line.devicePath())));
  run.pane.emplace(run.dir.path(), std::string("exec ") + CORVANE_BINARY + " -e vt220");
  TmuxPane& pane = *run.pane;
  ASSERT_TRUE(pane.waitForText(kProceed)) << pane.lastDump();
  EXPECT_TRUE(pane.waitForText("<F12>=Help")) << pane.lastDump();

  run.line.send("\x1b[2J\x1b[3;1Hcaf\xc3\xa9 \xe2\x82\xac \x1b(0lqk\x1b(B\x1b[1mdone");
  EXPECT_TRUE(pane.waitForText("café € ┌─┐done")) << pane.lastDump();

  pane.keys({"Up", "Home", "End", "BSpace", "DC", "PPage", "NPage"});
  pane.type("\xc3\xa9#");
  EXPECT_EQ(run.line.receiveUntil("#"), "\x1b[A\x1b[H\x1b[F\x7f\x1b[3~\x1b[5~\x1b[6~\xc3\xa9#");

  pane.type("\xe2\x82\xac#");
  EXPECT_EQ(run.line.receiveUntil("#"), "\xe2\x82\xac#") << "a character the PC's set lacks";

  run.line.send("\x1b[?1h");
  pane.keys({"Up"});
  pane.type("#");
  EXPECT_EQ(run.line.receiveUntil("#"), "\x1bOA#") << "application cursor keys";

  pane.keys({"F12"});
  EXPECT_TRUE(pane.waitForText("COMMAND SUMMARY")) << pane.lastDump();
}

}  // namespace
}  // namespace corvane::e2e
