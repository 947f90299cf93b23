#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <memory>
#include <vector>

#include "failure_condition.h"
#include "headless_fixture.h"
#include "platform/fault_file_system.h"
#include "read_failing_file.h"
#include "session/defaults_table.h"
#include "session/session.h"
#include "settings/defaults_file.h"

namespace corvane {
namespace {

// The factory lines between the two markers, as the file holds them.
const std::vector<std::string> kFactoryLines = {
    "\"Baud rate\",\"300\"",          "\"Parity\",\"E\"",
    "\"Data bits\",\"7\"",            "\"Stop bits\",\"1\"",
    "\"Echo\",\"N\"",                 "\"Messages\",\"N\"",
    "\"Strip #1\",\"0\"",             "\"Replace #1\",\"0\"",
    "\"Strip #2\",\"0\"",             "\"Replace #2\",\"0\"",
    "\"Strip #3\",\"0\"",             "\"Replace #3\",\"0\"",
    "\"Pacing p=\",\"\"",             "\"Logged drive\",\"B:\"",
    "\"Margin width\",\"70\"",        "\"Screendump file\",\"B:SCRNDUMP.CVN\"",
    "\"Redial delay\",\"20\"",        "\"Connect prompt\",\"CONNECT\"",
    "\"Line 25 help\",\"Y\"",         "\"Foreground\",\"7\"",
    "\"Background\",\"0\"",           "\"High inten.\",\"15\"",
    "\"Print port\",\"LPT1:\"",       "\"Print init.\",\"\"",
    "\"Print width\",\"80\"",         "\"Comm. port\",\"COM1:\"",
    "\"Comm. init.\",\",CS,DS\"",     "\"Modem init.\",\"\"",
    "\"C/R subst.\",\"}\"",           "\"Term. type\",\"TTY\"",
};

// A defaults file of the given entry lines between two markers, closed by 0x1A.
std::string fileOf(const std::vector<std::string>& entries, const std::string& last = "\"INITIALIII\"") {
  std::string out = "\"INITIALIII\"\r\n";
  for (const auto& e : entries) out += e + "\r\n";
  out += last + "\r\n\x1a";
  return out;
}

std::vector<std::string> firstLines(std::size_t n) { return {kFactoryLines.begin(), kFactoryLines.begin() + n}; }

class DefaultsFileTest : public HeadlessFixture {
 protected:
  Session session{platform, Edition::current()};
  Session lite{platform, Edition::earlier()};
};

TEST_F(DefaultsFileTest, FactoryFileIsWrittenByteForByte) {
  EXPECT_EQ(readDefaultsFile(session), DefaultsOutcome::Missing);
  rebuildDefaults(session);
  const std::string bytes = readFile("corvane.def");
  EXPECT_EQ(bytes, fileOf(kFactoryLines));
  EXPECT_EQ(bytes.substr(14, 19), "\"Baud rate\",\"300\"\r\n");
  EXPECT_EQ(session.state.lineSpec, "COM1:300,E,7,1,CS,DS");
}

TEST_F(DefaultsFileTest, EarlierEditionWritesItsTwentyNineEntries) {
  rebuildDefaults(lite);
  EXPECT_EQ(readFile("corvane.def"), fileOf(firstLines(29)));
  EXPECT_EQ(readDefaultsFile(lite), DefaultsOutcome::Ok);
}

TEST_F(DefaultsFileTest, WrittenTableReadsBackWithValuesHoldingCarriageReturns) {
  session.defaults = factoryDefaults(session.edition);
  session.defaults.values[28] = "ATZ\rATDT 555\r";
  session.defaults.values[13] = " 5 ";
  writeDefaultsFile(session);
  EXPECT_NE(readFile("corvane.def").find("\"Modem init.\",\"ATZ\rATDT 555\r\"\r\n"), std::string::npos);

  Session again{platform, Edition::current()};
  EXPECT_EQ(readDefaultsFile(again), DefaultsOutcome::Ok);
  EXPECT_EQ(again.defaults.labels, session.defaults.labels);
  EXPECT_EQ(again.defaults.values, session.defaults.values);
}

TEST_F(DefaultsFileTest, HandWrittenFileReadsTheSame) {
  std::string text = "INITIALIII\r\n";
  for (const auto& [label, value] : std::vector<std::pair<std::string, std::string>>{
           {"Baud rate", "1200"}, {"Parity", "N"}, {"Data bits", "8"}}) {
    text += label + " , " + value + "  \r\n";
  }
  text += "Stop bits,1,Echo,Y,Messages,N\r";
  for (std::size_t k = 6; k < kFactoryLines.size(); ++k) text += "\n" + kFactoryLines[k] + "\r\n";
  text += "  INITIALIII";
  writeFile("corvane.def", text);

  EXPECT_EQ(readDefaultsFile(session), DefaultsOutcome::Ok);
  EXPECT_EQ(session.defaults.values[1], "1200");
  EXPECT_EQ(session.defaults.values[3], "8");
  EXPECT_EQ(session.defaults.labels[5], "Echo");
  EXPECT_EQ(session.defaults.values[5], "Y");
  EXPECT_EQ(session.defaults.values[30], "TTY");
}

TEST_F(DefaultsFileTest, FileOfTheEarlierEditionIsUpgraded) {
  std::vector<std::string> old = firstLines(29);
  old[0] = "\"Baud rate\",\"1200\"";
  writeFile("corvane.def", fileOf(old));

  ASSERT_EQ(readDefaultsFile(session), DefaultsOutcome::Upgraded);
  EXPECT_EQ(session.defaults.labels[30], "Term. type");
  EXPECT_EQ(session.defaults.values[30], "TTY");
  EXPECT_EQ(session.defaults.values[1], "1200");

  writeDefaultsFile(session);
  std::vector<std::string> upgraded = kFactoryLines;
  upgraded[0] = old[0];
  EXPECT_EQ(readFile("corvane.def"), fileOf(upgraded));
}

struct BadFile {
  const char* name;
  std::string bytes;
};

class BadDefaultsFiles : public DefaultsFileTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadDefaultsFiles, AreBad) {
  writeFile("corvane.def", GetParam().bytes);
  EXPECT_EQ(readDefaultsFile(session), DefaultsOutcome::Bad);
}

std::string withValue(std::size_t entry, const std::string& line) {
  std::vector<std::string> lines = kFactoryLines;
  lines[entry - 1] = line;
  return fileOf(lines);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadDefaultsFiles,
    ::testing::Values(
        BadFile{"Empty", ""},
        BadFile{"EndOfFileByteOnly", "\x1a"},
        BadFile{"FirstMarkerWrong", "\"INITIALII\"\r\n" + fileOf(kFactoryLines).substr(14)},
        BadFile{"FirstMarkerInLowerCase", "\"initialiii\"\r\n" + fileOf(kFactoryLines).substr(14)},
        BadFile{"FirstMarkerMissing", fileOf(kFactoryLines).substr(14)},
        BadFile{"LastMarkerWrong", fileOf(kFactoryLines, "\"INITIALIIX\"")},
        BadFile{"EndsWhereTheLastMarkerShouldStand", fileOf(kFactoryLines).substr(0, fileOf(kFactoryLines).size() - 15)},
        BadFile{"OnlyTheFirstMarker", "\"INITIALIII\"\r\n\x1a"},
        BadFile{"EndsAfterTenPairs", fileOf(firstLines(10)).substr(0, fileOf(firstLines(10)).size() - 15)},
        BadFile{"EndsInsideAPair", fileOf(firstLines(10)) .substr(0, 200)},
        BadFile{"TwentyEightPairsAndMarker", fileOf(firstLines(28))},
        BadFile{"ValueTooLong", withValue(5, "\"Echo\",\"" + std::string(256, 'Y') + "\"")},
        BadFile{"ThirtyOnePairs", fileOf([] {
                  auto l = kFactoryLines;
                  l.push_back("\"Extra\",\"1\"");
                  return l;
                }())}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(DefaultsFileTest, EarlierEditionRejectsAThirtyPairFile) {
  writeFile("corvane.def", fileOf(kFactoryLines));
  EXPECT_EQ(readDefaultsFile(lite), DefaultsOutcome::Bad);
}

TEST_F(DefaultsFileTest, EarlierEditionDoesNotUpgradeAShortFile) {
  writeFile("corvane.def", fileOf(firstLines(28)));
  EXPECT_EQ(readDefaultsFile(lite), DefaultsOutcome::Bad);
}

// Only a file that is not there is missing: one that is there but cannot be opened
// holds the user's settings, and must not be taken as missing and written over.
TEST_F(DefaultsFileTest, OnlyAFileThatIsNotThereIsMissing) {
  EXPECT_EQ(readDefaultsFile(session), DefaultsOutcome::Missing);
  FaultFileSystem faults(realFiles);
  useFileSystem(faults);
  writeFile("corvane.def", fileOf(kFactoryLines));
  faults.setNotReady(true);
  EXPECT_EQ(conditionOf([&] { readDefaultsFile(session); }), ErrorCondition::DiskNotReady);
  faults.clearFaults();
  faults.setTooManyFiles(true);
  EXPECT_EQ(conditionOf([&] { readDefaultsFile(session); }), ErrorCondition::TooManyFiles);
}

// Opens files as usual but fails every read of corvane.def with the condition.
class FailingReads : public SwitchableFileSystem {
 public:
  FailingReads(FileSystem& inner, ErrorCondition c) : SwitchableFileSystem(inner), condition_(c) {}
  std::unique_ptr<File> open(ByteView name, OpenMode mode) override {
    auto file = SwitchableFileSystem::open(name, mode);
    if (name != kDefaultsFileName) return file;
    return std::make_unique<ReadFailingFile>(std::move(file), condition_);
  }

 private:
  ErrorCondition condition_;
};

TEST_F(DefaultsFileTest, ReadFailuresAreThrownAndLeaveTheTableAlone) {
  writeFile("corvane.def", fileOf(kFactoryLines));
  for (ErrorCondition c : {ErrorCondition::TooManyFiles, ErrorCondition::DiskWriteProtected, ErrorCondition::DiskNotReady,
                           ErrorCondition::DiskMediaError, ErrorCondition::DeviceIoError}) {
    FailingReads failing(realFiles, c);
    useFileSystem(failing);
    session.defaults = factoryDefaults(session.edition);
    session.defaults.values[1] = "9600";
    EXPECT_EQ(conditionOf([&] { readDefaultsFile(session); }), c);
    EXPECT_EQ(session.defaults.values[1], "9600") << "the table was touched";
  }
}

TEST_F(DefaultsFileTest, RebuildAppliesTheFactoryValuesEvenWhenTheFileCannotBeWritten) {
  FaultFileSystem faults(realFiles);
  useFileSystem(faults);
  faults.setWriteProtected(true);
  session.defaults.values[1] = "9600";
  session.state.lineSpec = "COM2:9600,N,8,1";
  session.state.echoOn = true;

  EXPECT_EQ(conditionOf([&] { rebuildDefaults(session); }), ErrorCondition::DiskWriteProtected);
  EXPECT_EQ(session.defaults.values[1], "300");
  EXPECT_EQ(session.state.lineSpec, "COM1:300,E,7,1,CS,DS");
  EXPECT_FALSE(session.state.echoOn);
  EXPECT_EQ(session.state.loggedDrive, "B:");
  EXPECT_FALSE(fileExists("corvane.def"));
}

TEST_F(DefaultsFileTest, RebuildReplacesADamagedFile) {
  writeFile("corvane.def", "\"INITIALIII\"\r\n\"Baud rate\",\"12");
  EXPECT_EQ(readDefaultsFile(session), DefaultsOutcome::Bad);
  rebuildDefaults(session);
  EXPECT_EQ(readFile("corvane.def"), fileOf(kFactoryLines));
}

TEST_F(DefaultsFileTest, BackupKeepsTheBytesOfTheOldFileAndReplacesAnOlderBackup) {
  std::vector<std::string> lines = kFactoryLines;
  lines[0] = "\"Baud rate\",\"1200\"";
  const std::string mine = fileOf(lines);
  writeFile("corvane.def", mine);
  writeFile("corvane.bak", "an older backup, longer than the file it will make way for" + std::string(2000, '.'));

  EXPECT_EQ(keepDefaultsBackup(session), BackupOutcome::Kept);
  rebuildDefaults(session);
  EXPECT_EQ(readFile("corvane.bak"), mine);
  EXPECT_EQ(readFile("corvane.def"), fileOf(kFactoryLines));
}

// Only a file that reads back whole may become the backup: one that a crash or a full
// disk cut short, or that is damaged otherwise, would put a copy of the user's settings
// out of reach. It is kept beside instead (an empty one holds nothing to keep).
TEST_F(DefaultsFileTest, ADamagedFileNeverReplacesTheBackup) {
  const std::string sound = fileOf(firstLines(29));  // either edition's file is sound
  const std::string damaged[] = {
      "\"INITIALIII\"\r\n\"Baud rate\",\"1200\"\r\n\"Parity\"",
      fileOf(kFactoryLines, "\"INITIALIIX\""),
      fileOf(kFactoryLines).substr(0, 300),
      "\x1a",
  };
  for (const std::string& old : damaged) {
    SCOPED_TRACE(old.substr(0, 40));
    writeFile("corvane.bak", sound);
    writeFile("corvane.def", old);
    EXPECT_EQ(keepDefaultsBackup(session), BackupOutcome::DamagedKept);
    EXPECT_EQ(readFile("corvane.bak"), sound);
    EXPECT_EQ(readFile("corvane.def.bak"), old);
  }
  std::filesystem::remove("corvane.def.bak");
  writeFile("corvane.def", "");
  EXPECT_EQ(keepDefaultsBackup(session), BackupOutcome::NothingToKeep);
  EXPECT_EQ(readFile("corvane.bak"), sound);
  EXPECT_FALSE(fileExists("corvane.def.bak"));
}

TEST_F(DefaultsFileTest, SoundFilesAreThoseOfEitherEdition) {
  EXPECT_TRUE(soundDefaultsFile(fileOf(kFactoryLines)));
  EXPECT_TRUE(soundDefaultsFile(fileOf(firstLines(29))));
  EXPECT_FALSE(soundDefaultsFile(fileOf(firstLines(28))));
  EXPECT_FALSE(soundDefaultsFile(""));
  EXPECT_FALSE(soundDefaultsFile(fileOf(kFactoryLines).substr(0, 500)));
}

// The copy holds what the run began with: a second rewrite (the upgraded file rewritten,
// then rebuilt when the line would not open) keeps it.
TEST_F(DefaultsFileTest, EveryRewriteKeepsTheFileFirstButOnlyOncePerRun) {
  std::vector<std::string> lines = firstLines(29);
  lines[14] = "\"Margin width\",\"29 entries\"";
  const std::string mine = fileOf(lines);
  writeFile("corvane.def", mine);
  writeDefaultsFile(session);
  EXPECT_EQ(readFile("corvane.bak"), mine);
  EXPECT_EQ(keepDefaultsBackup(session), BackupOutcome::AlreadyKept);
  rebuildDefaults(session);
  EXPECT_EQ(readFile("corvane.bak"), mine);
}

// The user's settings went to corvane.bak when their port would not open; when the
// factory settings fail as well, that copy must survive the second rebuild.
TEST_F(DefaultsFileTest, FactoryFileNeverReplacesABackup) {
  writeFile("corvane.bak", "the user's own settings");
  rebuildDefaults(session);
  EXPECT_EQ(keepDefaultsBackup(session), BackupOutcome::NothingToKeep);
  EXPECT_EQ(readFile("corvane.bak"), "the user's own settings");
}

TEST_F(DefaultsFileTest, NoBackupWithoutAFile) {
  EXPECT_EQ(keepDefaultsBackup(session), BackupOutcome::NothingToKeep);
  EXPECT_FALSE(fileExists("corvane.bak"));

  writeFile("corvane.bak", "older");
  EXPECT_EQ(keepDefaultsBackup(session), BackupOutcome::NothingToKeep);
  EXPECT_EQ(readFile("corvane.bak"), "older");
}

// A file of the user's that cannot be copied must not be rewritten: the failure goes
// up, no half-written copy is left, and corvane.def is as it was.
TEST_F(DefaultsFileTest, AFileThatCannotBeKeptIsNotRewritten) {
  const std::string mine = "\"INITIALIII\"\r\n\"mine\"\r\n";
  writeFile("corvane.def", mine);
  FaultFileSystem faults(realFiles);
  useFileSystem(faults);
  faults.setDiskFull(10);
  EXPECT_THROW(writeDefaultsFile(session), Failure);
  EXPECT_FALSE(fileExists("corvane.bak"));
  EXPECT_EQ(readFile("corvane.def"), mine);

  faults.clearFaults();
  writeFile("corvane.bak", "older");
  faults.setWriteProtected(true);
  EXPECT_THROW(keepDefaultsBackup(session), Failure);
  EXPECT_EQ(readFile("corvane.bak"), "older");
  EXPECT_EQ(readFile("corvane.def"), mine);
}

// A save that fails at any one of its steps (reading the old file, keeping it, writing
// the new one), however it fails: afterwards corvane.def is the old file or the new one,
// whole, and corvane.bak the older copy or the old file.
TEST_F(DefaultsFileTest, ASaveFailingAtAnyStepLeavesTheOldFileOrTheNew) {
  std::vector<std::string> lines = kFactoryLines;
  lines[0] = "\"Baud rate\",\"1200\"";
  const std::string old = fileOf(lines), older = fileOf(firstLines(29));
  lines[0] = "\"Baud rate\",\"9600\"";
  const std::string updated = fileOf(lines);
  FaultFileSystem faults(realFiles);
  useFileSystem(faults);
  int failed = 0;
  for (long n = 1;; ++n) {
    for (ErrorCondition c : {ErrorCondition::DiskNotReady, ErrorCondition::DiskFull, ErrorCondition::DiskMediaError}) {
      SCOPED_TRACE("operation " + std::to_string(n));
      writeFile("corvane.def", old);
      writeFile("corvane.bak", older);
      Session saving{platform, Edition::current()};
      ASSERT_EQ(readDefaultsFile(saving), DefaultsOutcome::Ok);
      saving.defaults.values[1] = "9600";
      faults.failOperation(n, c);
      bool threw = false;
      try {
        writeDefaultsFile(saving);
      } catch (const Failure& f) {
        threw = true;
        EXPECT_EQ(f.condition(), c);
      }
      faults.clearFaults();
      EXPECT_EQ(readFile("corvane.def"), threw ? old : updated);
      EXPECT_THAT(readFile("corvane.bak"), ::testing::AnyOf(older, old));
      if (!threw) {
        EXPECT_EQ(readFile("corvane.bak"), old);
        EXPECT_GE(failed, 4);  // the save has that many steps that can fail
        return;
      }
      ++failed;
    }
  }
}

// A quote in a value (possible in a hand-written file) would end the item early on the
// next start, and the file would be rebuilt.
TEST_F(DefaultsFileTest, AQuoteInAValueIsWrittenAsAnApostropheAndReadsBack) {
  session.defaults = factoryDefaults(session.edition);
  session.defaults.values[28] = "AT\"Z\"";
  writeDefaultsFile(session);
  ASSERT_EQ(readDefaultsFile(session), DefaultsOutcome::Ok);
  EXPECT_EQ(session.defaults.values[28], "AT'Z'");
}

}  // namespace
}  // namespace corvane
