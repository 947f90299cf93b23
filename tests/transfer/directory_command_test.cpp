/*
 * Drives the Alt-G command, which shows the current directory, asks for a new one and changes to
 * it. The command changes the working directory of the test process itself, so the tests compare
 * the screen with std::filesystem::current_path(). Refused names, an invalid drive and a drive
 * that is not ready each have their own message, checked by its row.
 */
#include <filesystem>

#include "platform/fault_file_system.h"
#include "transfer_fixture.h"

namespace corvane {
namespace {

using namespace pckeys;

class ChangeDirectory : public TransferFixture {
 protected:
  // The directory in the program's form: "\" and the names, "\" between them.
  static std::string dosForm(const std::filesystem::path& p) {
    // /tmp/x/sub becomes \tmp\x\sub, without a drive; the expected rows add "[B:]" themselves.
    std::string text = p.string();
    for (char& c : text)
      if (c == '/') c = '\\';
    return text;
  }
};

TEST_F(ChangeDirectory, ShowsTheDirectoryAndChangesIt) {
  std::filesystem::create_directory(dir.path() / "sub");
  // Read before the command runs, because afterwards the process is already in the new directory.
  const std::string here = dosForm(std::filesystem::current_path());
  const std::string sub = dosForm(dir.path() / "sub");
  command(alt('G'), sub + "\r");
  const int title = rowWith("=== SPECIFY DIRECTORY ===");
  ASSERT_GT(title, 0) << screenDump();
  EXPECT_EQ(row(title + 1), "");
  EXPECT_EQ(row(title + 2), "Current Directory is: [B:]" + here);
  EXPECT_EQ(row(title + 3), "New  Directory  Name:" + sub);
  EXPECT_EQ(row(title + 4), "");
  EXPECT_EQ(row(title + 5), "Current Directory is: [B:]" + sub);
  EXPECT_EQ(std::filesystem::current_path(), dir.path() / "sub");
  EXPECT_EQ(beeps(), 1u);
}

TEST_F(ChangeDirectory, TheRootIsASingleBackslash) {
  command(alt('G'), "\\\r");
  EXPECT_EQ(std::filesystem::current_path(), "/");
  command(alt('G'), "\r");
  EXPECT_TRUE(screenHas("Current Directory is: [B:]\\")) << screenDump();
  // The first Alt-G left its own rows on the screen, so the last match is taken. Comparing the
  // whole row shows that nothing follows the backslash, which a search for part of the row would
  // miss.
  EXPECT_EQ(row(lastRowWith("Current Directory is: [B:]")), "Current Directory is: [B:]\\");
}

TEST_F(ChangeDirectory, RefusalsAndCancels) {
  const auto before = std::filesystem::current_path();
  // "sub" has no leading backslash and is asked for again; the second name has one but does not
  // exist, and that ends the command.
  command(alt('G'), "sub\r\\no\\such\\place\r");
  const int rule = rowWith("Directory Name must begin with \\");
  ASSERT_GT(rule, 0) << screenDump();
  EXPECT_EQ(row(rule + 1), "New  Directory  Name:\\no\\such\\place");
  EXPECT_EQ(row(rule + 2), "PATH/DIRECTORY NOT FOUND");
  EXPECT_EQ(row(rule + 3), "===CANCELLED===");
  EXPECT_EQ(beeps(), 3u);

  platform.bell().clear();
  command(alt('G'), "\r");
  EXPECT_EQ(beeps(), 2u);
  EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST_F(ChangeDirectory, ALoggedDriveThatIsNoLetterGivesCode15) {
  state().loggedDrive = "1:";
  command(alt('G'), "\r");
  const int code = rowWith("Return Code from GETDIR = 15");
  ASSERT_GT(code, 0) << screenDump();
  EXPECT_FALSE(screenHas("Current Directory is"));
  // The failed GETDIR does not end the command: the prompt for a new name still follows.
  EXPECT_EQ(row(code + 1), "New  Directory  Name:");
}

TEST_F(ChangeDirectory, OtherReturnCodesAreShownAsTheyCome) {
  FaultFileSystem drive{realFiles};
  useFileSystem(drive);
  drive.setNotReady(true);  // both services answer 21
  command(alt('G'), "\\data\r");
  EXPECT_TRUE(screenHas("Return Code from GETDIR = 21")) << screenDump();
  const int code = rowWith("Invalid Return Code from CHDIR = 21");
  ASSERT_GT(code, 0) << screenDump();
  EXPECT_EQ(row(code + 1), "===CANCELLED===");
}

TEST_F(ChangeDirectory, TheEarlierEditionHasNoAltG) {
  startQuietly(Edition::earlier());
  command(alt('G'), "\r");
  EXPECT_FALSE(screenHas("=== SPECIFY DIRECTORY ==="));
}

}  // namespace
}  // namespace corvane
