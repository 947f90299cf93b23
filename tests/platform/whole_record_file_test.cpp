// Record files held whole and replaced whole at each write.
#include <gtest/gtest.h>

#include "failure_condition.h"
#include "platform/fault_file_system.h"
#include "platform/files.h"
#include "platform/linux_file_system.h"
#include "temp_dir.h"

namespace corvane {
namespace {

class WholeRecordFileTest : public ::testing::Test {
 protected:
  // Members are built in the order they stand, and `fs` is built from `real`, so `real` has to
  // come before it.
  TempDir dir{true};
  LinuxFileSystem real;
  FaultFileSystem fs{real};
};

TEST_F(WholeRecordFileTest, ReadsAndWritesRecordsAsAFileOpenedByRecordDoes) {
  // The 133 bytes make one full record of 128 and a second of 5, which reads back filled up with
  // 123 NULs.
  WholeRecordFile file(fs, "DATA.REC", std::string(128, 'a') + "short");
  EXPECT_EQ(file.recordCount(), 2);
  EXPECT_EQ(file.readRecord(2), "short" + std::string(123, '\0'));
  // Asking for five records where two exist is no error: the two come back, 256 bytes.
  EXPECT_EQ(file.readRecords(1, 5).size(), 256u);
  EXPECT_EQ(conditionOf([&] { file.readRecord(3); }), ErrorCondition::InputPastEnd);
  EXPECT_EQ(conditionOf([&] { file.readRecord(0); }), ErrorCondition::IllegalFunctionCall);
  EXPECT_EQ(conditionOf([&] { file.writeRecord(1, std::string(129, 'x')); }), ErrorCondition::IllegalFunctionCall);

  // Writing record 4 of a two-record file creates record 3 as 128 NULs and pads the new text, so
  // the file grows to 4 * 128 = 512 bytes.
  file.writeRecord(4, "four");
  const std::string expected = std::string(128, 'a') + "short" + std::string(123 + 128, '\0') + "four" + std::string(124, '\0');
  EXPECT_EQ(readFile("DATA.REC"), expected);
  EXPECT_EQ(file.contents(), expected);
  // 200 bytes from record 1 on fill it and 72 bytes of record 2, leaving 56 NULs.
  file.writeRecords(1, std::string(200, 'b'));
  EXPECT_EQ(readFile("DATA.REC").substr(0, 256), std::string(200, 'b') + std::string(56, '\0'));
  EXPECT_EQ(file.read(3), "bbb");
  file.close();
  EXPECT_EQ(conditionOf([&] { file.readRecord(1); }), ErrorCondition::BadFileNumber);
}

// A write that fails leaves the file on disk and the records read back as they were.
TEST_F(WholeRecordFileTest, AFailedWriteChangesNothing) {
  writeFile("corvane.dir", std::string(256, 'o'));
  WholeRecordFile file(fs, "corvane.dir", std::string(256, 'o'));
  // The unary plus turns each lambda into a plain function pointer, which gives the braced list a
  // single element type.
  for (auto fault : {+[](FaultFileSystem& f) { f.setDiskFull(100); }, +[](FaultFileSystem& f) { f.setNotReady(true); },
                     +[](FaultFileSystem& f) { f.setWriteProtected(true); }}) {
    fault(fs);
    EXPECT_THROW(file.writeRecord(2, "new"), Failure);
    // Cleared in each round so that the next fault acts alone.
    fs.clearFaults();
    EXPECT_EQ(file.readRecord(2), std::string(128, 'o'));
    EXPECT_EQ(readFile("corvane.dir"), std::string(256, 'o'));
  }
}

TEST_F(WholeRecordFileTest, ARecordWrittenUnchangedWritesNothing) {
  WholeRecordFile file(fs, "corvane.key", std::string(128, 'k'));
  fs.setWriteProtected(true);
  file.writeRecord(1, std::string(128, 'k'));  // would fail if it were written
  EXPECT_FALSE(std::filesystem::exists("corvane.key"));
}

TEST_F(WholeRecordFileTest, ReadIfThereReadsWholeOrAnswersNone) {
  EXPECT_EQ(readIfThere(fs, "corvane.dir", 100), std::nullopt);
  writeFile("corvane.dir", std::string(100, 'd'));
  EXPECT_EQ(readIfThere(fs, "CORVANE.DIR", 100), std::string(100, 'd'));
  // The limit is inclusive: 100 bytes pass at 100, while at 99 the read fails instead of returning
  // a shortened text.
  EXPECT_EQ(conditionOf([&] { readIfThere(fs, "corvane.dir", 99); }), ErrorCondition::BadFileName);
  fs.setNotReady(true);
  EXPECT_EQ(conditionOf([&] { readIfThere(fs, "corvane.dir", 100); }), ErrorCondition::DiskNotReady);
}

}  // namespace
}  // namespace corvane
