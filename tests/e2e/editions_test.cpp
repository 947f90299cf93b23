// The earlier edition, corvane-lite, as a whole program; and each edition's reading of
// the other's defaults file.
#include <gtest/gtest.h>

#include <string>

#include "e2e/program_harness.h"

namespace corvane::e2e {
namespace {

const std::string kLiteProceed = "===Proceed ...";

class LiteOnLine : public ::testing::Test {
 protected:
  void SetUp() override {
    run.start(CORVANE_LITE_BINARY, std::nullopt, 29);
    ASSERT_TRUE(run.pane->waitForText(kLiteProceed)) << run.pane->lastDump();
  }
  ProgramOnLine run;
};

TEST_F(LiteOnLine, StartsWithItsOwnBannerAndReadyMarker) {
  // The picture is drawn from row 1 down, and the cursor placed last: once it stands
  // below the ready marker after the bottom of the box, the whole picture is there (and
  // anything that should not be in it).
  ASSERT_TRUE(run.pane->waitForScreen([](const PaneScreen& sc) { return sc.cells(12, 39, 1) == "\u2558"; }))
      << run.pane->lastDump();
  ASSERT_TRUE(run.pane->waitForCursor({2, 1})) << ::testing::PrintToString(run.pane->cursor());
  PaneScreen s = run.pane->screen();
  EXPECT_EQ(s.cells(1, 1, 14), kLiteProceed) << s.dump();
  EXPECT_FALSE(s.contains("===Proceed...")) << s.dump();
  EXPECT_EQ(s.cells(3, 40, 34), "      =====   CORVANE III    =====") << s.dump();
  EXPECT_EQ(s.cells(11, 40, 34), "               your keyboard input") << s.dump();
  // Eight banner lines, then the bottom of the box and no version line below it.
  EXPECT_EQ(s.cells(12, 39, 1), "\u2558") << s.dump();
  EXPECT_FALSE(s.contains("Screen Operation")) << s.dump();
  EXPECT_FALSE(s.contains("(DOS 2.1 Version")) << s.dump();
  EXPECT_EQ(s.row(13), "") << s.dump();
}

// Neither a scrollback nor the part of the screen in a small terminal: Alt-B does
// nothing, and a terminal smaller than 80x25 shows only how to resize it.
TEST_F(LiteOnLine, HasNoScrollbackAndOnlyANoticeInASmallTerminal) {
  run.line.send(std::string(30, '\r') + "AB\r");  // the banner scrolls off
  ASSERT_TRUE(run.pane->waitForText("AB")) << run.pane->lastDump();
  run.pane->keys({"M-b"});
  run.pane->type("x");  // to the remote side: no view took the key
  EXPECT_EQ(run.line.receiveUntil("x"), "x");
  EXPECT_FALSE(run.pane->screen().contains("Scrollback")) << run.pane->lastDump();

  run.pane->resize(60, 20);
  const std::string notice = "corvane: resize this window to at least 80x25 (it is 60x20)";
  ASSERT_TRUE(run.pane->waitForScreen([&](const PaneScreen& s) {
    return s.row(1) == notice.substr(0, 60) && s.row(2).empty() && s.row(20).empty();
  })) << run.pane->lastDump();
  run.pane->resize(80, 25);
  EXPECT_TRUE(run.pane->waitForScreen([](const PaneScreen& s) { return s.row(23) == "AB"; })) << run.pane->lastDump();
}

TEST_F(LiteOnLine, ShowsItsOwnVersion) {
  run.pane->keys({"BTab"});
  ASSERT_TRUE(run.pane->waitForText("830326")) << run.pane->lastDump();
  EXPECT_EQ(run.pane->screen().cells(2, 1, 7), "830326 ") << run.pane->lastDump();
}

TEST_F(LiteOnLine, DropsReceivedLineFeedsAndShowsEscapeAsAGlyph) {
  run.line.send("AB\r\nCD\nEF\r\x1b[2JGH");
  ASSERT_TRUE(run.pane->waitForText("GH")) << run.pane->lastDump();
  PaneScreen s = run.pane->screen();
  EXPECT_EQ(s.cells(2, 1, 38), std::string("AB") + std::string(36, ' ')) << s.dump();
  EXPECT_EQ(s.cells(3, 1, 38), std::string("CDEF") + std::string(34, ' ')) << s.dump();
  EXPECT_EQ(s.cells(4, 1, 6), "\u2190[2JGH") << s.dump();
  EXPECT_TRUE(s.contains("CORVANE III")) << "the screen was cleared\n" << s.dump();

  run.pane->type("typed");
  EXPECT_EQ(run.line.receiveUntil("typed"), "typed");
}

TEST_F(LiteOnLine, ParametersMenuHasFourOptionsAndCtrlHomeDoesNothing) {
  TmuxPane& pane = *run.pane;
  pane.keys({"C-Home"});
  pane.type("a");
  EXPECT_EQ(run.line.receiveUntil("a"), "a") << "typed keys go out at once";

  pane.keys({"M-p"});
  ASSERT_TRUE(pane.waitForText("Choose:")) << pane.lastDump();
  PaneScreen s = pane.screen();
  const int options = s.rowWith("Options:");
  ASSERT_GT(options, 0) << s.dump();
  EXPECT_EQ(s.row(options + 3), "               F - reset params to defaults") << s.dump();
  EXPECT_FALSE(s.contains("450")) << s.dump();
  pane.type("5");
  pane.type("x");
  ASSERT_TRUE(pane.waitForText("(Present parameters still in effect)")) << pane.lastDump();
  EXPECT_EQ(pane.screen().row(pane.screen().rowWith("Choose:")), "Choose: X") << pane.lastDump();
  pane.keys({"M-p"});
  ASSERT_TRUE(pane.waitForScreen([](const PaneScreen& sc) { return sc.row(sc.rowWith("Choose:")) == "Choose:"; }))
      << pane.lastDump();
  pane.type("2");
  ASSERT_TRUE(pane.waitForText("New parameters are: 300,N,8,1,")) << pane.lastDump();
}

TEST(EditionDefaults, CorvaneUpgradesAFileOfTheEarlierEdition) {
  ProgramOnLine run;
  Settings older = settingsForDevice(run.line.devicePath(), 29);
  setValue(older, "Margin width", "65");
  run.start(CORVANE_BINARY, older);
  // It runs on the line the older file names.
  ASSERT_TRUE(run.pane->waitForText("===Proceed...")) << run.pane->lastDump();
  run.pane->type("up");
  EXPECT_EQ(run.line.receiveUntil("up"), "up");

  Settings upgraded = older;
  upgraded.push_back({"Term. type", "TTY"});
  EXPECT_EQ(readFile(run.dir / "corvane.def"), defaultsFileBytes(upgraded));
}

TEST(EditionDefaults, LiteRebuildsAFileOfTheCurrentEdition) {
  ProgramOnLine run;
  run.start(CORVANE_LITE_BINARY, settingsForDevice(run.line.devicePath(), 30));
  // The rebuilt file names COM1:, which may or may not have a UART behind it here.
  ASSERT_TRUE(run.pane->waitForScreen([](const PaneScreen& s) {
    return s.contains(kLiteProceed) ||
           s.contains("*** This program requires that you have a serial port.");
  })) << run.pane->lastDump();
  EXPECT_EQ(readFile(run.dir / "corvane.def"), defaultsFileBytes(factorySettings(29)));
}

}  // namespace
}  // namespace corvane::e2e
