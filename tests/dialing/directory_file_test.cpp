// corvane.dir kept whole: a damaged file kept before it is begun anew, a file that is
// no file said so, and a record that cannot be written leaving the file as it was.
#include "dialing/directory_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "dialing_fixture.h"
#include "failure_condition.h"
#include "platform/fault_file_system.h"

namespace corvane {
namespace {

// Keeps the screen as it stood when corvane.dir was about to be replaced: the message
// before the directory screen is gone once that is drawn.
class ScreenAtReplace : public SwitchableFileSystem {
 public:
  ScreenAtReplace(FileSystem& target, const Screen& screen) : SwitchableFileSystem(target), screen_(screen) {}
  std::vector<std::string> rows;
  void replaceWhole(ByteView name, ByteView bytes) override {
    if (name == kDirectoryFileName && rows.empty())
      for (int r = 1; r <= Screen::kRows; ++r) rows.push_back(rowTrimmed(screen_, r));
    SwitchableFileSystem::replaceWhole(name, bytes);
  }

 private:
  const Screen& screen_;
};

class DirectoryFile : public DialingFixture {};

TEST_F(DirectoryFile, ADamagedFileIsKeptAsBakAndTheScreenSaysSo) {
  writeDirectory({{7, makeEntry(EntryValues{})}});
  std::string damaged = readFile("corvane.dir");
  damaged[3] = 't';  // one byte of the marker
  writeFile("corvane.dir", damaged);
  ScreenAtReplace watching(realFiles, screen());
  useFileSystem(watching);
  startQuietly();
  directoryKeys("");
  EXPECT_EQ(readFile("corvane.dir.bak"), damaged);
  EXPECT_EQ(readFile("corvane.dir").substr(0, 128), encodeRecord(headerRecord()));
  EXPECT_EQ(recordInFile(recordOfEntry(7)), freshEntry());
  EXPECT_THAT(watching.rows, ::testing::Contains("*** corvane.dir was damaged: kept as corvane.dir.bak, a new directory begun"));
  EXPECT_EQ(beeps(), 2u);  // Alt-D's, and the message's
}

TEST_F(DirectoryFile, AMissingOrEmptyFileIsBegunSilently) {
  for (bool empty : {false, true}) {
    if (empty) writeFile("corvane.dir", "");
    startQuietly();
    platform.bell().clear();
    directoryKeys("");
    EXPECT_EQ(readFile("corvane.dir").size(), 8192u);
    EXPECT_FALSE(fileExists("corvane.dir.bak"));
    EXPECT_EQ(beeps(), 1u);
  }
}

TEST_F(DirectoryFile, AFileThatIsNoFileIsSaidSoAndTheTerminalGoesOn) {
  ASSERT_EQ(::mkfifo("corvane.dir", 0600), 0);
  startQuietly();
  keys().pressNow(pckeys::alt('D'));
  keys().typeNow("after");
  runLoop();
  const int at = rowWith("*** Not a file the program can use.");
  ASSERT_GT(at, 0) << screenDump();
  EXPECT_EQ(row(at + 1), "(open corvane.dir: not a regular file)");
  EXPECT_EQ(remote().sentText(), "after");  // the terminal took the keys after it
  struct stat st {};
  ASSERT_EQ(::stat("corvane.dir", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A record that cannot be written: the file and the records read back as they were.
TEST_F(DirectoryFile, ARecordThatCannotBeWrittenLeavesTheFileAsItWas) {
  writeDirectory({{7, makeEntry(EntryValues{})}});
  const std::string before = readFile("corvane.dir");
  FaultFileSystem faults(realFiles);
  useFileSystem(faults);
  startQuietly();
  openDirectoryFile(*session);
  for (auto fault : {+[](FaultFileSystem& f) { f.setDiskFull(4000); }, +[](FaultFileSystem& f) { f.setNotReady(true); },
                     +[](FaultFileSystem& f) { f.failOperation(1, ErrorCondition::DiskMediaError); }}) {
    const std::function<void()> writes[] = {
        [&] { writeDirectoryRecord(*session, recordOfEntry(7), freshEntry()); },
        [&] { initializeDirectory(*session, 1, 60); },
    };
    for (const auto& write : writes) {
      fault(faults);
      EXPECT_THROW(write(), Failure);
      faults.clearFaults();
      EXPECT_TRUE(readFile("corvane.dir") == before) << "the file changed";
      EXPECT_TRUE(readDirectoryRecord(*session, recordOfEntry(7)) == makeEntry(EntryValues{}));
    }
  }
  writeDirectoryRecord(*session, recordOfEntry(7), freshEntry());
  EXPECT_EQ(recordInFile(recordOfEntry(7)), freshEntry());
}

}  // namespace
}  // namespace corvane
