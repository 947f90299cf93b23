// The settings screens and split-screen typing of the real program in a real terminal,
// its line on a pseudo-terminal whose settings the test reads back.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>
#include <vector>

#include "e2e/program_harness.h"

namespace corvane::e2e {
namespace {

const std::string kEnterGlyph = "\u25c4\u2500\u2518";  // CP437 17, 196, 217

// Both helpers work on the pane and line that ReadyOnLine provides: one polls the screen, the
// other reads the line's settings once, so call it only after the screen shows that the change is
// done.
class SettingsOnLine : public ReadyOnLine {
 protected:
  // Compares the whole row, not a part of it, so waiting for "" waits until that row is blank.
  bool waitForRow(int row, const std::string& text) {
    return pane().waitForScreen([&](const PaneScreen& s) { return s.row(row) == text; });
  }
  // The speed as termios holds it. (A pseudo-terminal always reads back as 8 data bits
  // without parity, whatever was set: the format is not seen here.)
  void expectSpeed(speed_t speed) {
    // termios holds speeds as B constants. There is none for 450, so the tests check that speed as
    // a plain number through lineSpeeds().
    const termios t = run.line.lineSettings();
    EXPECT_EQ(cfgetospeed(&t), speed);
    EXPECT_EQ(cfgetispeed(&t), speed);
  }
};

TEST_F(SettingsOnLine, ParametersMenuSwitchesTheLineAndKeeps450AcrossAHangUp) {
  pane().keys({"M-p"});
  ASSERT_TRUE(pane().waitForText("Choose:")) << pane().lastDump();
  const std::vector<std::string> menu = {
      "",
      "===COMMUNICATIONS PARAMETERS===",
      "",
      // The ten bytes after the port's own text, however long the device path is.
      "Present parameters: 9600,N,8,1",
      "",
      "Echo-N Mesg-N Strip-N Pace-N",
      "",
      "Options:",
      "   1 -  300,E,7,1  (text)      2 -  300,N,8,1  (binary)",
      "   3 - 1200,E,7,1  (text)      4 - 1200,N,8,1  (binary)",
      "   5 -  450,E,7,1  (Text)      6 -  450,N,8,1  (Binary)",
      "               F - reset params to defaults",
      "               X - exit to terminal",
      "Choose:",
  };
  PaneScreen s = pane().screen();
  // Index 0 is screen row 1, so "Choose:", the fourteenth entry, is checked on row 14.
  for (size_t i = 0; i < menu.size(); ++i) EXPECT_EQ(s.row(static_cast<int>(i) + 1), menu[i]) << s.dump();
  // "Choose:" fills columns 1 to 7; the cursor stands at 9, after one blank that the row
  // comparison does not show.
  EXPECT_TRUE(pane().waitForCursor({14, 9})) << ::testing::PrintToString(pane().cursor());

  pane().type("4");
  // The ready marker stands below the message on row 16, so once it is there the message and the
  // speed can be read without further waiting.
  ASSERT_TRUE(waitForRow(20, kProceed)) << pane().lastDump();
  EXPECT_EQ(pane().screen().row(16), "New Parameters Are: 1200,N,8,1") << pane().lastDump();
  expectSpeed(B1200);

  // 450 bit/s: opened at 300, then set exactly.
  pane().keys({"M-p"});
  ASSERT_TRUE(pane().waitForText("Present parameters: 1200,N,8,1")) << pane().lastDump();
  pane().type("5");
  ASSERT_TRUE(pane().waitForText("New Parameters Are: 450,E,7,1")) << pane().lastDump();
  EXPECT_EQ(run.line.lineSpeeds().output, 450u);
  EXPECT_EQ(run.line.lineSpeeds().input, 450u);

  // A hang-up reopens the line and sets 450 again.
  pane().keys({"M-h"});
  // Reads up to the modem reset and looks in what came before it for the "+++" escape.
  EXPECT_NE(run.line.receiveUntil("ATZ\r").find("+++"), std::string::npos);
  // Polled, because a reopened line passes through 300 before 450 is set.
  ASSERT_TRUE(waitFor([&] { return run.line.lineSpeeds().output == 450u; }));

  // F: the defaults back in the display, the line left as it runs.
  pane().keys({"M-p"});
  ASSERT_TRUE(pane().waitForText("Present parameters: 450,E,7,1")) << pane().lastDump();
  pane().type("f");
  ASSERT_TRUE(pane().waitForText("Parameters reset to:9600,N,8,1")) << pane().lastDump();
  EXPECT_EQ(run.line.lineSpeeds().output, 450u);
}

// A pseudo-terminal does not read back parity or data bits, so the saved file is the proof for
// those two; the speed is checked on the line as well.
TEST_F(SettingsOnLine, DefaultsEditorSavesTheFileAndReopensTheLine) {
  pane().keys({"M-f"});
  ASSERT_TRUE(pane().waitForText("*** Enter new values")) << pane().lastDump();
  PaneScreen s = pane().screen();
  EXPECT_EQ(s.row(1), "===SET NEW DEFAULTS===") << s.dump();
  EXPECT_EQ(s.row(3), " Present program defaults:") << s.dump();
  EXPECT_EQ(s.row(5), "Baud rate       9600           Screendump file B:SCRNDUMP.CVN") << s.dump();
  EXPECT_EQ(s.row(15), "Strip #3        0              Comm. port      " + run.line.devicePath() + ":") << s.dump();
  EXPECT_EQ(s.row(17), "Pacing p=       ''             Modem init.     ''") << s.dump();
  EXPECT_EQ(s.row(21), " Enter " + kEnterGlyph + " to leave unchanged - <space>" + kEnterGlyph +
                           " for 'null' value - <ESC>" + kEnterGlyph + " to quit")
      << s.dump();
  // The present value 9600 fills columns 17 to 20 of row 5, and entry begins at 22, after one
  // blank.
  EXPECT_TRUE(pane().waitForCursor({5, 22})) << ::testing::PrintToString(pane().cursor());

  // Baud rate 1200, parity E, data bits 7; Escape at the stop bits.
  pane().type("1200");
  pane().keys({"Enter"});
  pane().type("E");
  pane().keys({"Enter"});
  pane().type("7");
  pane().keys({"Enter"});
  pane().keys({"Escape"});
  // Baud rate is on row 5, so the stop bits are on row 8. The Escape must show there as its glyph
  // before Enter is sent, as an Escape followed at once by another key would be read as an Alt
  // key.
  ASSERT_TRUE(pane().waitForScreen([](const PaneScreen& sc) { return sc.row(8).find("\u2190") != std::string::npos; }))
      << pane().lastDump();
  pane().keys({"Enter"});
  ASSERT_TRUE(pane().waitForText("*** New values ok (y/n)?")) << pane().lastDump();
  pane().type("y");
  ASSERT_TRUE(pane().waitForText("*** Make these changes permanent (y/n)?")) << pane().lastDump();
  pane().type("y");
  ASSERT_TRUE(waitForRow(21, kProceed)) << pane().lastDump();

  // The whole file is compared, so a change to anything but these three values fails too, for
  // example the Escape being stored as the stop bits.
  Settings expected = settingsForDevice(run.line.devicePath());
  setValue(expected, "Baud rate", "1200");
  setValue(expected, "Parity", "E");
  setValue(expected, "Data bits", "7");
  EXPECT_EQ(readFile(run.dir / "corvane.def"), defaultsFileBytes(expected));
  EXPECT_EQ(pane().screen().row(5), "Baud rate       1200           Screendump file B:SCRNDUMP.CVN");
  expectSpeed(B1200);
}

TEST_F(SettingsOnLine, SplitScreenSendsTheTypedLineWholeWhileReceivedTextGoesOn) {
  pane().keys({"C-Home"});
  ASSERT_TRUE(pane().waitForText("===Split Screen Operation On")) << pane().lastDump();
  const int messageRow = pane().screen().rowWith("===Split Screen Operation On");
  // Blank the typing line first: Escape clears it.
  pane().keys({"Escape"});
  ASSERT_TRUE(waitForRow(25, "")) << pane().lastDump();

  pane().type("dir");
  ASSERT_TRUE(pane().waitForScreen([](const PaneScreen& s) { return s.row(25) == "dir"; })) << pane().lastDump();
  // The second line has no line end, so the text sent later must continue it on the same row.
  run.line.send("Arriving while you type\r\nand more");
  ASSERT_TRUE(pane().waitForText("and more")) << pane().lastDump();
  pane().type(" /w");
  // The new characters must join "dir" although received text was drawn in between.
  ASSERT_TRUE(waitForRow(25, "dir /w")) << pane().lastDump();
  PaneScreen s = pane().screen();
  // Thirty cells are compared, blanks included: 23 characters of text and 7 spaces. What stands
  // further right does not matter.
  EXPECT_EQ(s.cells(messageRow + 1, 1, 30), "Arriving while you type       ") << s.dump();
  EXPECT_EQ(s.cells(messageRow + 2, 1, 30), "and more                      ") << s.dump();
  // "dir /w" is six characters, so the cursor is back at column 7 of the typing line after the
  // received text was drawn above.
  EXPECT_TRUE(pane().waitForCursor({25, 7})) << ::testing::PrintToString(pane().cursor());
  // Nothing may arrive, so this waits out the 300 ms; a typed line sent too early would return "d"
  // here.
  EXPECT_EQ(run.line.receiveUntil("d", std::chrono::milliseconds(300)), "") << "sent before Enter";

  run.line.send(", still more");
  ASSERT_TRUE(pane().waitForText("and more, still more")) << pane().lastDump();
  pane().keys({"Enter"});
  EXPECT_EQ(run.line.receiveUntil("\r"), "dir /w\r");
  ASSERT_TRUE(waitForRow(25, "")) << pane().lastDump();
  EXPECT_TRUE(pane().waitForCursor({25, 1})) << ::testing::PrintToString(pane().cursor());

  // Off again: keys go out at once.
  pane().keys({"C-Home"});
  ASSERT_TRUE(pane().waitForText("===Split Screen Operation Off")) << pane().lastDump();
  EXPECT_EQ(pane().screen().rowWith("===Split Screen Operation Off"), 21);
  // No Enter follows: the key must reach the line by itself, unlike the held "dir /w" above.
  pane().type("x");
  EXPECT_EQ(run.line.receiveUntil("x"), "x");
}

}  // namespace
}  // namespace corvane::e2e
