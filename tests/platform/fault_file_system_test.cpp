#include "platform/fault_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "failure_condition.h"
#include "platform/linux_file_system.h"
#include "temp_dir.h"

namespace corvane {
namespace {

class FaultFileSystemTest : public ::testing::Test {
 protected:
  TempDir dir{true};
  LinuxFileSystem real;
  FaultFileSystem fs{real};
};

TEST_F(FaultFileSystemTest, DiskFullAfterSomeBytesKeepsWhatFitAndFailsTheClose) {
  fs.setDiskFull(15);
  auto file = fs.open("CAPTURE.TXT", OpenMode::Output);
  auto untouched = fs.open("OTHER.TXT", OpenMode::Output);
  file->write("0123456789");
  EXPECT_EQ(conditionOf([&] { file->write("abcdefghij"); }), ErrorCondition::DiskFull);
  EXPECT_EQ(conditionOf([&] { file->close(); }), ErrorCondition::DiskFull);
  EXPECT_EQ(readFile("CAPTURE.TXT"), "0123456789abcde");
  untouched->close();  // nothing written to it: nothing to lose

  auto records = fs.open("BLOCKS.REC", OpenMode::Records);
  EXPECT_EQ(conditionOf([&] { records->writeRecord(1, "x"); }), ErrorCondition::DiskFull);
  EXPECT_EQ(records->recordCount(), 0);
}

TEST_F(FaultFileSystemTest, DiskFullAtOnceAndClearedAgain) {
  fs.setDiskFull();
  auto file = fs.open("A.TXT", OpenMode::Append);
  EXPECT_EQ(conditionOf([&] { file->write("x"); }), ErrorCondition::DiskFull);
  EXPECT_EQ(conditionOf([&] { file->close(); }), ErrorCondition::DiskFull);
  fs.clearFaults();
  auto again = fs.open("A.TXT", OpenMode::Append);
  again->write("ok");
  again->close();
  EXPECT_EQ(readFile("A.TXT"), "ok");
}

TEST_F(FaultFileSystemTest, WriteProtectedRefusesEveryChangeButAllowsReading) {
  writeFile("KEEP.TXT", "kept");
  auto before = fs.open("OPEN.REC", OpenMode::Records);
  fs.setWriteProtected(true);
  for (OpenMode mode : {OpenMode::Output, OpenMode::Append, OpenMode::Records})
    EXPECT_EQ(conditionOf([&] { fs.open("KEEP.TXT", mode); }), ErrorCondition::DiskWriteProtected);
  EXPECT_EQ(conditionOf([&] { fs.remove("KEEP.TXT"); }), ErrorCondition::DiskWriteProtected);
  EXPECT_EQ(conditionOf([&] { before->writeRecord(1, "x"); }), ErrorCondition::DiskWriteProtected);
  EXPECT_EQ(fs.open("KEEP.TXT", OpenMode::Input)->read(10), "kept");
  EXPECT_EQ(fs.list("*.TXT"), std::vector<Bytes>{"KEEP.TXT"});
}

TEST_F(FaultFileSystemTest, NotReadyFailsEveryOperation) {
  writeFile("A.TXT", "a");
  auto file = fs.open("A.TXT", OpenMode::Input);
  fs.setNotReady(true);
  std::function<void()> operations[] = {
      [&] { fs.open("A.TXT", OpenMode::Input); },
      [&] { fs.remove("A.TXT"); },
      [&] { fs.exists("A.TXT"); },
      [&] { fs.list("*.*"); },
      [&] { file->read(1); },
      [&] { file->readRecord(1); },
      [&] { file->size(); },
  };
  for (auto& operation : operations) EXPECT_EQ(conditionOf(operation), ErrorCondition::DiskNotReady);
  Bytes answer;
  EXPECT_EQ(fs.changeDirectory("\\"), 21);
  EXPECT_EQ(fs.currentDirectory("B:", answer), 21);
  EXPECT_EQ(std::filesystem::current_path(), dir.path());
  EXPECT_TRUE(std::filesystem::exists("A.TXT"));
}

TEST_F(FaultFileSystemTest, TooManyFilesRefusesOpening) {
  fs.setTooManyFiles(true);
  EXPECT_EQ(conditionOf([&] { fs.open("NEW.TXT", OpenMode::Output); }), ErrorCondition::TooManyFiles);
  EXPECT_FALSE(std::filesystem::exists("NEW.TXT"));
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

class FaultReplaceWhole : public FaultFileSystemTest {};

// Every fault leaves the file as it was; with room enough the bytes replace it.
TEST_F(FaultReplaceWhole, AFaultLeavesTheFileAsItWas) {
  const struct {
    const char* name;
    std::function<void(FaultFileSystem&)> fault;
    ErrorCondition condition;
  } cases[] = {
      {"full", [](FaultFileSystem& f) { f.setDiskFull(); }, ErrorCondition::DiskFull},
      {"room for part", [](FaultFileSystem& f) { f.setDiskFull(5); }, ErrorCondition::DiskFull},
      {"write protected", [](FaultFileSystem& f) { f.setWriteProtected(true); }, ErrorCondition::DiskWriteProtected},
      {"not ready", [](FaultFileSystem& f) { f.setNotReady(true); }, ErrorCondition::DiskNotReady},
      {"too many files", [](FaultFileSystem& f) { f.setTooManyFiles(true); }, ErrorCondition::TooManyFiles},
      {"this operation", [](FaultFileSystem& f) { f.failOperation(1, ErrorCondition::DiskMediaError); },
       ErrorCondition::DiskMediaError},
  };
  for (const auto& c : cases) {
    writeFile("corvane.def", "old bytes");
    c.fault(fs);
    EXPECT_EQ(conditionOf([&] { fs.replaceWhole("corvane.def", "the new bytes"); }), c.condition) << c.name;
    EXPECT_EQ(readFile("corvane.def"), "old bytes") << c.name;
    fs.clearFaults();
    c.fault(fs);
    EXPECT_EQ(conditionOf([&] { fs.replaceWhole("NEW.DEF", "the new bytes"); }), c.condition) << c.name;
    EXPECT_FALSE(std::filesystem::exists("NEW.DEF")) << c.name;
    fs.clearFaults();
  }
  fs.setDiskFull(13);
  fs.replaceWhole("corvane.def", "the new bytes");
  EXPECT_EQ(readFile("corvane.def"), "the new bytes");
}

TEST_F(FaultReplaceWhole, OperationsAreCountedAndTheOneAskedForFails) {
  writeFile("A.TXT", "abc");
  const long before = fs.operations();
  fs.failOperation(3, ErrorCondition::DiskNotReady);
  auto file = fs.open("A.TXT", OpenMode::Input);  // 1
  EXPECT_EQ(file->read(10), "abc");               // 2
  EXPECT_EQ(conditionOf([&] { file->read(10); }), ErrorCondition::DiskNotReady);  // 3
  EXPECT_EQ(file->read(10), "");                                                  // 4: once only
  file->close();                                                                  // 5
  EXPECT_EQ(fs.operations() - before, 5);
}

}  // namespace
}  // namespace corvane
