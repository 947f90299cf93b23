// The scrollback of corvane in a real terminal, its line on a pseudo-terminal: the rows
// that left the screen, looked at, searched and saved with Alt-B while the terminal
// goes on.
#include <gtest/gtest.h>

#include <string>

#include "e2e/program_harness.h"

namespace corvane::e2e {
namespace {

const std::string kHelpLine =
    " ^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help";
const std::string kKeys = "\u2191\u2193 PgUp PgDn Home End /=find n=next S=save Esc";

class ScrollbackOnLine : public ReadyOnLine {
 protected:
  // "line 1" to "line 60" from row 2 on: line k ends on row k - 37, and the scrollback
  // holds the first row of the start screen and lines 1-37 (the banner's right half
  // beside the first 14 of them).
  void SetUp() override {
    ReadyOnLine::SetUp();
    std::string text;
    for (int k = 1; k <= 60; ++k) text += "line " + std::to_string(k) + "\r\n";
    run.line.send(text);
    ASSERT_TRUE(pane().waitForScreen([](const PaneScreen& s) { return s.row(23) == "line 60"; })) << pane().lastDump();
    EXPECT_EQ(pane().last()->row(1), "line 38");
  }

  bool waitForStatus(const std::string& row25) {
    return pane().waitForScreen([&](const PaneScreen& s) { return s.row(25) == row25; });
  }
};

TEST_F(ScrollbackOnLine, ShowsTheRowsThatLeftTheScreenAndMovesThroughThem) {
  pane().keys({"M-b"});
  ASSERT_TRUE(waitForStatus(" Scrollback 15-38/38  " + kKeys)) << pane().lastDump();
  EXPECT_EQ(pane().last()->row(24), "line 37");
  EXPECT_EQ(pane().last()->cells(1, 1, 8), "line 14 ");

  struct Step {
    const char* key;
    std::string status;  // the range on row 25
    int row;             // a row of the view, and what it shows
    std::string text;
  };
  const Step steps[] = {
      {"PPage", "1-24/38", 1, "===Proceed..."},
      {"Down", "2-25/38", 1, "line 1"},
      {"Down", "3-26/38", 24, "line 25"},
      {"Up", "2-25/38", 24, "line 24"},
      {"End", "15-38/38", 24, "line 37"},
      {"Home", "1-24/38", 24, "line 23"},
      {"NPage", "15-38/38", 10, "line 23"},
  };
  for (const Step& step : steps) {
    pane().keys({step.key});
    ASSERT_TRUE(waitForStatus(" Scrollback " + step.status + "  " + kKeys)) << step.key << "\n" << pane().lastDump();
    EXPECT_EQ(pane().last()->cells(step.row, 1, static_cast<int>(step.text.size())), step.text) << step.key;
  }

  // Backwards from the bottom, either case: line 29, then each before it.
  pane().type("/");
  ASSERT_TRUE(waitForStatus(" Find:")) << pane().lastDump();
  pane().type("LINE 2");
  pane().keys({"Enter"});
  ASSERT_TRUE(waitForStatus(" Scrollback 15-38/38  \"LINE 2\" found; n finds the one before")) << pane().lastDump();
  EXPECT_NE(pane().styledText().find("46mline 2\x1b[37m\x1b[40m9"), std::string::npos) << pane().styledText();
  for (int k = 28; k >= 20; --k) {
    pane().type("n");
    ASSERT_TRUE(pane().waitForScreen([&](const PaneScreen&) {
      return pane().styledText().find("46mline 2\x1b[37m\x1b[40m" + std::to_string(k - 20)) != std::string::npos;
    })) << k << "\n" << pane().styledText();
  }
  pane().type("n");  // line 2, beside the banner, above what is shown: the view moves to it
  ASSERT_TRUE(waitForStatus(" Scrollback 1-24/38  \"LINE 2\" found; n finds the one before")) << pane().lastDump();
  pane().type("n");
  ASSERT_TRUE(waitForStatus(" Scrollback 1-24/38  \"LINE 2\" not found further back")) << pane().lastDump();

  pane().keys({"Escape"});
  ASSERT_TRUE(waitForStatus(kHelpLine)) << pane().lastDump();
  EXPECT_EQ(pane().last()->row(23), "line 60");
}

// Received text goes on while the view is open: into the capture file and onto the
// screen, which shows it when the view ends; the view's count grows with the rows that
// leave the screen meanwhile.
TEST_F(ScrollbackOnLine, TheTerminalGoesOnWhileTheViewIsOpen) {
  pane().keys({"M-r"});
  ASSERT_TRUE(pane().waitForText("   specification:")) << pane().lastDump();
  pane().type("cap.txt");
  pane().keys({"Enter"});
  ASSERT_TRUE(pane().waitForText(" Receiving B:CAP.TXT")) << pane().lastDump();
  pane().keys({"S-PPage"});  // Shift-PgUp as the terminal tells it apart from PgUp
  ASSERT_TRUE(pane().waitForText(" Scrollback ")) << pane().lastDump();
  const int before = std::stoi(pane().last()->row(25).substr(pane().last()->row(25).find('/') + 1));

  run.line.send("during the view\r\n");
  ASSERT_TRUE(waitFor([&] {
    const auto file = readFile(run.dir / "CAP.TXT");
    return file && file->find("during the view\r\n") != std::string::npos;
  })) << readFile(run.dir / "CAP.TXT").value_or("(no file)");
  ASSERT_TRUE(pane().waitForScreen([&](const PaneScreen& s) {
    return s.row(25).starts_with(" Scrollback") && s.row(25).find("/" + std::to_string(before + 1) + " ") != std::string::npos;
  })) << pane().lastDump();
  EXPECT_FALSE(pane().last()->contains("during the view")) << pane().lastDump();

  pane().keys({"M-b"});
  ASSERT_TRUE(pane().waitForScreen([](const PaneScreen& s) { return s.rowWith("during the view") > 0; }))
      << pane().lastDump();
  EXPECT_TRUE(pane().last()->contains(" Receiving B:CAP.TXT")) << pane().lastDump();
}

// "S" saves the whole scrollback through the file prompt: a row a line, trailing blanks
// left out, CR LF after each, the characters as their CP437 bytes.
TEST_F(ScrollbackOnLine, SavesTheWholeScrollbackAsText) {
  pane().keys({"M-b"});
  ASSERT_TRUE(pane().waitForText(" Scrollback ")) << pane().lastDump();
  pane().type("S");
  ASSERT_TRUE(pane().waitForText("   specification:")) << pane().lastDump();
  EXPECT_TRUE(pane().last()->contains("===SAVE THE SCROLLBACK===")) << pane().lastDump();
  pane().type("hist.txt");
  pane().keys({"Enter"});
  ASSERT_TRUE(pane().waitForScreen([](const PaneScreen& s) {
    return s.row(25).starts_with(" Scrollback") && s.row(25).find(" rows saved into B:HIST.TXT") != std::string::npos;
  })) << pane().lastDump();
  const auto file = readFile(run.dir / "HIST.TXT");
  ASSERT_TRUE(file) << "no file";
  const std::string banner = "\xd5" + std::string(38, '\xcd') + "\xb8";  // the box's top, in CP437
  EXPECT_EQ(file->substr(0, file->find("\r\nline 2 ")),
            "===Proceed..." + std::string(30, ' ') + "MAKE SURE THAT YOUR MODEM IS ON\r\n" + "line 1" +
                std::string(32, ' ') + banner);
  EXPECT_NE(file->find("\r\nline 15\r\nline 16\r\n"), std::string::npos);
  // The prompt's lines scrolled rows off the screen too: they come after line 37.
  EXPECT_NE(file->find("\r\nline 37\r\nline 38\r\n"), std::string::npos);
}

TEST(Scrollback, NoneIsKeptWithScrollbackZero) {
  ProgramOnLine run;
  run.start(std::string(CORVANE_BINARY) + " --scrollback 0");
  ASSERT_TRUE(run.pane->waitForText(kProceed)) << run.pane->lastDump();
  run.line.send(std::string(40, '\n') + "after\r\n");
  ASSERT_TRUE(run.pane->waitForText("after")) << run.pane->lastDump();
  run.pane->keys({"M-b"});
  run.pane->type("x");  // typed to the remote side: the key after Alt-B goes to the terminal
  EXPECT_EQ(run.line.receiveUntil("x"), "x");
  EXPECT_FALSE(run.pane->screen().contains("Scrollback"));
}

}  // namespace
}  // namespace corvane::e2e
