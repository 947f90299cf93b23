// Key macros in the real program: a function key defined in the directory survives a
// restart, and an Alt-digit string set on row 25 is sent by its key.
#include <gtest/gtest.h>

#include <string>

#include "e2e/program_harness.h"

namespace corvane::e2e {
namespace {


TEST(KeyMacros, FunctionKeyDefinedInTheDirectoryIsSentAfterARestart) {
  ProgramOnLine run;
  run.start(CORVANE_BINARY);
  ASSERT_TRUE(run.pane->waitForText(kProceed)) << run.pane->lastDump();

  run.pane->keys({"M-k"});
  ASSERT_TRUE(run.pane->waitForText("===FUNCTION KEY DIRECTORY===")) << run.pane->lastDump();
  run.pane->type("r");
  ASSERT_TRUE(run.pane->waitForText("Press Func. key to revise:")) << run.pane->lastDump();
  run.pane->keys({"F2"});
  ASSERT_TRUE(run.pane->waitForText("New input string for Func-F 2:")) << run.pane->lastDump();
  run.pane->type("ATDT 555}");
  run.pane->keys({"Enter"});
  // The directory again, with the new string in the line of F2 (the C/R shown as "}").
  ASSERT_TRUE(run.pane->waitForText("\u2502 2 = ATDT 555}")) << run.pane->lastDump();
  run.pane->type("x");
  ASSERT_TRUE(run.pane->waitForScreen([](const PaneScreen& s) { return s.cells(16, 40, 13) == kProceed; }))
      << run.pane->lastDump();

  run.pane->keys({"M-x"});
  ASSERT_TRUE(run.pane->waitForText("Do you want to do this (y/n)?")) << run.pane->lastDump();
  run.pane->type("y");
  ASSERT_TRUE(waitFor([&] { return run.pane->paneDead(); })) << run.pane->lastDump();
  auto keyFile = readFile(run.dir / "corvane.key");
  ASSERT_TRUE(keyFile.has_value());
  EXPECT_EQ(keyFile->size(), 41u * 128u);
  EXPECT_EQ(keyFile->substr(2 * 128, 9), "ATDT 555\r");

  // A new run in the same directory loads the string from corvane.key.
  run.pane.reset();
  run.pane.emplace(run.dir.path(), std::string("exec ") + CORVANE_BINARY);
  ASSERT_TRUE(run.pane->waitForText(kProceed)) << run.pane->lastDump();
  // The modem initialisation of both runs, sent before their ready markers.
  run.line.receiveUntil("", std::chrono::milliseconds(200));
  run.pane->keys({"F2"});
  EXPECT_EQ(run.line.receiveUntil("\r"), "ATDT 555\r");
}

TEST(KeyMacros, AltDigitStringSetOnRow25IsSentByItsKey) {
  ProgramOnLine run;
  run.start(CORVANE_BINARY);
  ASSERT_TRUE(run.pane->waitForText(kProceed)) << run.pane->lastDump();
  run.pane->keys({"M-="});
  ASSERT_TRUE(run.pane->waitForText("set Alt-(1-0):")) << run.pane->lastDump();
  run.pane->type("3");
  ASSERT_TRUE(run.pane->waitForText("\u25ba\u25ba\u25ba\u25ba\u25ba Alt- 3 \u255e")) << run.pane->lastDump();
  run.pane->type("hello}");
  run.pane->keys({"Enter"});
  ASSERT_TRUE(run.pane->waitForScreen([](const PaneScreen& s) { return s.cells(25, 17, 8) == "3hello} "; }))
      << run.pane->lastDump();
  run.pane->keys({"M-3"});
  EXPECT_EQ(run.line.receiveUntil("\r"), "hello\r");
}

}  // namespace
}  // namespace corvane::e2e
