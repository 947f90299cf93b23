/*
 * Checks the Alt-V view and the Alt-Y delete by the rows they leave on the screen, the printer
 * output and whether the file still exists. Keys typed behind the file name answer the prompts in
 * order, so the length of that string decides how far a view or delete gets. Screen rows are
 * mostly counted from a text found with rowWith(), not from fixed positions.
 */
#include "platform/fault_file_system.h"
#include "transfer_fixture.h"

namespace corvane {
namespace {

using namespace pckeys;

class ViewAndDelete : public TransferFixture {
 protected:
  // Numbers start at 1 and each line ends in CR LF. "line1" is also part of "line10", so the tests
  // look for numbers that no other line contains.
  static std::string lines(int count, const std::string& prefix = "line") {
    std::string text;
    for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + "\r\n";
    return text;
  }
};

TEST_F(ViewAndDelete, TwentyLinesAPageThenTheEndOfFile) {
  writeFile("F.TXT", lines(21));
  command(alt('V'), "f.txt\r");  // the first page, waiting for a key
  EXPECT_TRUE(screenHas("line20"));
  EXPECT_FALSE(screenHas("line21"));
  EXPECT_EQ(row(25), "\x10 Viewing B:F.TXT  Press <space> to continue  (Alt-V to terminate)") << screenDump();

  // The first space brings the second page with line21, the second answers the prompt at the end,
  // after which row 25 shows the help line again.
  command(alt('V'), "f.txt\r  ");
  EXPECT_TRUE(screenHas("line21")) << screenDump();
  EXPECT_EQ(row(rowWith("line21") + 1), "");
  EXPECT_EQ(row(rowWith("line21") + 2), "===END OF FILE B:F.TXT ===");
  EXPECT_EQ(row(25), " " + std::string(kHelpLineText));

  // A key other than space beeps; Alt-V stops.
  platform.bell().clear();
  keys().pressNow(alt('V'));
  keys().typeNow("f.txt\rx");
  command(alt('V'));
  EXPECT_TRUE(screenHas("===VIEWING OF FILE B:F.TXT TERMINATED===")) << screenDump();
  // The bell was cleared after the two views above, so the count covers this view alone.
  EXPECT_EQ(beeps(), 3u);
}

TEST_F(ViewAndDelete, ViewedTextEndsAtCtrlZAndLongLinesCountTheirRows) {
  // 170 characters count 3 lines of the 20: the page holds it and 17 more.
  writeFile("F.TXT", std::string(170, 'w') + "\r\n" + lines(18) + "\x1a" + "after\r\n");
  command(alt('V'), "f.txt\r");
  EXPECT_TRUE(screenHas("line17")) << screenDump();
  EXPECT_FALSE(screenHas("line18"));
  // Behind the first page only line18 is left before the Ctrl-Z, which ends the view although more
  // bytes follow.
  command(alt('V'), "f.txt\r  ");
  EXPECT_TRUE(screenHas("===END OF FILE B:F.TXT ==="));
  EXPECT_FALSE(screenHas("after"));

  // An empty file ends at once; a lone LF is part of its line.
  writeFile("E.TXT", "");
  command(alt('V'), "e.txt\r");
  EXPECT_TRUE(screenHas("===END OF FILE B:E.TXT ===")) << screenDump();
}

TEST_F(ViewAndDelete, PrintoutCopiesViewedLinesToLpt1InTheCurrentEditionOnly) {
  for (const Edition* edition : {&Edition::current(), &Edition::earlier()}) {
    startQuietly(*edition);
    platform.printerLog().clear();
    // A different port is set on purpose: the copy must go to LPT1 all the same.
    session->defaults.printPort = "LPT2:";
    state().printoutActive = true;
    writeFile("F.TXT", "one\r\ntwo\r\n");
    command(alt('V'), "f.txt\r ");
    // Compares addresses, so Edition::current() has to return the same object at each call.
    const bool copies = edition == &Edition::current();
    EXPECT_EQ(platform.printerLog().output("LPT1:"), copies ? "one\r\ntwo\r\n" : "") << edition->programName;
    EXPECT_EQ(platform.printerLog().output("LPT2:"), "");
    EXPECT_EQ(platform.printerLog().openCount(), 0);
  }
}

TEST_F(ViewAndDelete, TheEarlierEditionsViewPrompt) {
  startQuietly(Edition::earlier());
  writeFile("F.TXT", "one\r\n");
  // No key follows the name, so the prompt is still in row 25 after a file of one line.
  command(alt('V'), "f.txt\r");
  EXPECT_EQ(row(25), "\x10 Viewing B:F.TXT  Hit <space> to continue  (Alt-V to terminate)");
}

TEST_F(ViewAndDelete, DeleteShowsFiveLinesAndDeletesOnlyOnY) {
  writeFile("F.TXT", lines(7));
  command(alt('Y'), "f.txt\rn");
  const int first = rowWith("***The first 5 lines are:");
  // The rows below are counted from this one, so the test cannot go on without it.
  ASSERT_GT(first, 0) << screenDump();
  EXPECT_EQ(row(first + 5), "line5");
  // The question right under line5 shows that the file's sixth and seventh lines were left out.
  EXPECT_EQ(row(first + 6), "***ARE YOU SURE (y/n)?n");
  EXPECT_EQ(row(first + 7), " (not deleted)");
  EXPECT_EQ(row(first + 8), "===Proceed...");
  EXPECT_TRUE(fileExists("F.TXT"));

  command(alt('Y'), "f.txt\ry");
  EXPECT_TRUE(screenHas("***ARE YOU SURE (y/n)?y"));
  EXPECT_TRUE(screenHas(" (deleted)"));
  EXPECT_FALSE(fileExists("F.TXT"));

  // The delete above succeeded, so the same name is now refused.
  command(alt('Y'), "f.txt\r\r");
  EXPECT_TRUE(screenHas("*** File not found. Try again.")) << screenDump();
}

TEST_F(ViewAndDelete, ADeleteTheDiskRefusesIsTheDrivesMatter) {
  writeFile("F.TXT", "keep\r\n");
  FaultFileSystem disk{realFiles};
  useFileSystem(disk);
  disk.setWriteProtected(true);
  keys().pressNow(alt('Y'));
  keys().typeNow("f.txt\ryx");
  // The loop is run directly because the expected way out is a Resume exception. Returning
  // normally, or running out of scripted keys, both count as failures.
  try {
    TerminalLoop(*session).run();
    ADD_FAILURE() << "the loop went on";
  } catch (const Resume& resume) {
    EXPECT_EQ(resume.point, ResumePoint::RestartFromKeyStrings);
  } catch (const HeadlessScriptEnded&) {
    ADD_FAILURE() << screenDump();
  }
  EXPECT_TRUE(screenHas("*** Can't read/write file in the default drive.")) << screenDump();
  EXPECT_FALSE(screenHas(" (deleted)"));
  EXPECT_TRUE(fileExists("F.TXT"));
}

}  // namespace
}  // namespace corvane
