#include "program/startup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "program_fixture.h"
#include "platform/fault_file_system.h"
#include "read_failing_file.h"
#include "session/error_handler.h"

#include <sys/stat.h>

#include <cerrno>

#include <filesystem>

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Passes files through, and keeps the screen as it stood when corvane.def was
// about to be written: messages printed before a rebuild are cleared again by the
// start screen, so this is where they can be seen.
class ScreenAtRebuild : public SwitchableFileSystem {
 public:
  ScreenAtRebuild(FileSystem& target, const Screen& screen) : SwitchableFileSystem(target), screen_(screen) {}
  std::vector<std::string> rows;

  void replaceWhole(ByteView name, ByteView bytes) override {
    if (name == "corvane.def" && rows.empty())
      for (int r = 1; r <= Screen::kRows; ++r) rows.push_back(rowTrimmed(screen_, r));
    SwitchableFileSystem::replaceWhole(name, bytes);
  }

 private:
  const Screen& screen_;
};

class Startup : public ProgramFixture {
 protected:
  ScreenAtRebuild atRebuild{realFiles, platform.screen()};
  void watchRebuild() { useFileSystem(atRebuild); }

  // Start-up run to its end; the exit it ended the program with, if it did.
  std::optional<ProgramExit> startupToExit() {
    try {
      runStartup(*session);
    } catch (const ProgramExit& exit) {
      return exit;
    }
    return std::nullopt;
  }

  std::vector<Bytes> openedSpecs() {
    std::vector<Bytes> specs;
    for (const LineEvent& e : remote().events())
      if (e.kind == LineEvent::Kind::Open) specs.push_back(e.spec);
    return specs;
  }
};

TEST_F(Startup, EmptyDirectoryWritesTheFactoryFileSilentlyAndOpensTheLine) {
  watchRebuild();
  start();
  EXPECT_EQ(readFile("corvane.def"), defaultsFileText());
  EXPECT_FALSE(fileExists("corvane.bak"));
  EXPECT_EQ(platform.bell().rings(), 0u);
  EXPECT_THAT(atRebuild.rows[0], ::testing::IsEmpty());  // nothing printed before the write
  EXPECT_THAT(openedSpecs(), ElementsAre("COM1:300,E,7,1,CS,DS"));
  EXPECT_TRUE(remote().dtr());
  EXPECT_EQ(remote().sentText(), "");  // the factory modem text is empty
}

TEST_F(Startup, StartScreenAndReadyMarker) {
  start();
  EXPECT_EQ(rowText(screen(), 1).substr(0, 13), "===Proceed...");
  // The modem notice in reverse video from column 39, the banner box below it.
  EXPECT_EQ(rowText(screen(), 1).substr(38, 40), "     MAKE SURE THAT YOUR MODEM IS ON    ");
  EXPECT_EQ(screen().cell(1, 45).colour, (Colour{0, 7}));
  EXPECT_EQ(screen().cell(1, 38).colour, (Colour{7, 0}));
  EXPECT_GT(rowWith("CORVANE III"), 1);
  EXPECT_EQ(screen().cursorRow(), 2);
  EXPECT_EQ(screen().cursorColumn(), 1);
  EXPECT_TRUE(screen().cursorVisible());
}

TEST_F(Startup, SettingsOfTheFileAreAppliedAndTheModemTextSent) {
  writeFile("corvane.def", defaultsFileText({{1, "1200"}, {3, "8"}, {2, "N"}, {15, "50"}, {28, "ATE1"}}));
  start();
  EXPECT_THAT(openedSpecs(), ElementsAre("COM1:1200,N,8,1,CS,DS"));
  EXPECT_EQ(remote().sentText(), "ATE1");
  EXPECT_EQ(state().marginWidth, 50);
  EXPECT_EQ(platform.bell().rings(), 0u);
}

// A damaged file is kept beside as corvane.def.bak, and never takes the place of the
// copy in corvane.bak, which may hold the settings the user last had whole. (An empty
// file, as a save cut short by a crash once left, has nothing to keep.)
TEST_F(Startup, DamagedFileIsRebuiltWithTheMessageAndKeptBesideTheBackup) {
  const std::string sound = defaultsFileText({{1, "9600"}});
  const struct {
    std::string old;
    const char* kept;  // the line under the message
  } cases[] = {
      {"\"NOT A MARKER\"\r\n\x1a", "(damaged file kept in corvane.def.bak)"},
      {defaultsFileText().substr(0, 200), "(damaged file kept in corvane.def.bak)"},  // ends inside the pairs
      {"\"INITIALIII\"\r\n\"Baud rate\",\"2400\"\r\n\"INITIALIII\"\r\n\x1a", "(damaged file kept in corvane.def.bak)"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.old.substr(0, 30));
    writeFile("corvane.def", c.old);
    writeFile("corvane.bak", sound);
    std::filesystem::remove("corvane.def.bak");
    atRebuild.rows.clear();
    watchRebuild();
    platform.bell().clear();
    start();
    EXPECT_EQ(platform.bell().rings(), 1u);
    ASSERT_FALSE(atRebuild.rows.empty());
    const auto at = std::find(atRebuild.rows.begin(), atRebuild.rows.end(), "*** Re-initializing Default File ***");
    ASSERT_NE(at, atRebuild.rows.end());
    ASSERT_NE(at + 1, atRebuild.rows.end());
    EXPECT_EQ(*(at + 1), c.kept);
    EXPECT_EQ(readFile("corvane.bak"), sound);
    if (*c.kept) EXPECT_EQ(readFile("corvane.def.bak"), c.old);
    else EXPECT_FALSE(fileExists("corvane.def.bak"));
    EXPECT_EQ(readFile("corvane.def"), defaultsFileText());
    EXPECT_THAT(openedSpecs().back(), "COM1:300,E,7,1,CS,DS");
  }
}

TEST_F(Startup, FileOfTheEarlierEditionGainsTheTerminalType) {
  const std::string earlier = defaultsFileText({{15, "50"}}, 29);
  writeFile("corvane.def", earlier);
  watchRebuild();
  start();
  EXPECT_EQ(readFile("corvane.def"), defaultsFileText({{15, "50"}}));
  EXPECT_EQ(state().marginWidth, 50);
  EXPECT_EQ(state().terminalType, TerminalType::None);
  EXPECT_EQ(platform.bell().rings(), 0u);
  EXPECT_EQ(readFile("corvane.bak"), earlier);  // the bytes the user had, kept before the rewrite
  EXPECT_THAT(atRebuild.rows, ::testing::Not(::testing::Contains(HasSubstr("Re-initializing"))));
}

TEST_F(Startup, EarlierEditionRebuildsAFileOfTheCurrentOne) {
  const std::string current = defaultsFileText({{15, "50"}});
  writeFile("corvane.def", current);
  start(Edition::earlier());
  EXPECT_EQ(readFile("corvane.bak"), current);
  EXPECT_EQ(readFile("corvane.def"), defaultsFileText({}, 29));
  EXPECT_EQ(state().marginWidth, 70);
}

TEST_F(Startup, LineThatWillNotOpenRebuildsTheSettingsAndTriesTheFactoryOnes) {
  const std::string mine = defaultsFileText({{26, "/dev/ttyUSB7:"}, {1, "9600"}, {15, "60"}});
  writeFile("corvane.def", mine);
  remote().failDevice("/dev/ttyUSB7", ErrorCondition::BadFileName);
  watchRebuild();
  start();
  EXPECT_THAT(openedSpecs(), ElementsAre("/dev/ttyUSB7:9600,E,7,1,CS,DS", "COM1:300,E,7,1,CS,DS"));
  EXPECT_THAT(atRebuild.rows, ::testing::Contains("(scripted device failure: /dev/ttyUSB7)"));
  EXPECT_THAT(atRebuild.rows, ::testing::Contains("(old settings kept in corvane.bak)"));
  EXPECT_EQ(readFile("corvane.bak"), mine);
  EXPECT_EQ(readFile("corvane.def"), defaultsFileText());
  EXPECT_EQ(state().marginWidth, 70);
  EXPECT_TRUE(remote().dtr());
  EXPECT_EQ(rowText(screen(), 1).substr(0, 13), "===Proceed...");
}

// The factory line tried after a rebuild is not there either: the no-serial-port exit.
TEST_F(Startup, NoAdapterForTheRebuiltSettingsIsTheNoSerialPortExit) {
  writeFile("corvane.def", defaultsFileText({{26, "/dev/ttyUSB7:"}}));
  remote().failDevice("/dev/ttyUSB7", ErrorCondition::BadFileName);
  remote().failDevice("/dev/ttyS0", ErrorCondition::DeviceUnavailable, ENOENT);
  make();
  const std::optional<ProgramExit> exit = startupToExit();
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->status, kExitNoSerialPort);
  // The reason is shown under the message, and reported once the terminal is restored.
  EXPECT_EQ(exit->report, "corvane: scripted device failure: /dev/ttyUSB7");
  const int message = rowWith("*** This program requires that you have a serial port.");
  ASSERT_GT(message, 1);
  EXPECT_EQ(row(message - 1), "");
  EXPECT_EQ(row(message + 1), "(scripted device failure: /dev/ttyUSB7)");
  EXPECT_EQ(row(message + 2), "");
  EXPECT_EQ(row(message + 3), "");
  EXPECT_EQ(row(message + 4), "(returning to DOS)");
  EXPECT_THAT(openedSpecs(), ElementsAre("/dev/ttyUSB7:300,E,7,1,CS,DS", "COM1:300,E,7,1,CS,DS"));
  EXPECT_FALSE(remote().dtr());
  EXPECT_EQ(readFile("corvane.def"), defaultsFileText());
}

// Whether the line named in corvane.def failing to open rebuilds the file: a device
// that is away for now (unplugged, in use, not permitted yet) leaves the settings as
// they are and is waited for in the terminal; one that can never open as named
// rebuilds them, the old file kept.
TEST_F(Startup, ALineAwayForNowKeepsTheSettingsAndOneThatNeverOpensRebuildsThem) {
  const struct {
    const char* name;
    ErrorCondition condition;
    int systemError;
    bool rebuilt;
  } cases[] = {
      {"Unplugged", ErrorCondition::DeviceUnavailable, ENOENT, false},
      {"NoDevice", ErrorCondition::DeviceUnavailable, ENODEV, false},
      {"NoHardwareBehindTheName", ErrorCondition::DeviceUnavailable, ENXIO, false},
      {"NoUartBehindTheName", ErrorCondition::DeviceUnavailable, EIO, false},
      {"InUse", ErrorCondition::DeviceUnavailable, EBUSY, false},
      {"LockedByAnotherProgram", ErrorCondition::DeviceUnavailable, 0, false},
      {"NotPermitted", ErrorCondition::DeviceUnavailable, EACCES, false},
      {"OperationNotPermitted", ErrorCondition::DeviceUnavailable, EPERM, false},
      {"NotATerminal", ErrorCondition::DeviceUnavailable, ENOTTY, true},
      {"NotADirectoryOnTheWay", ErrorCondition::DeviceUnavailable, ENOTDIR, true},
      {"SettingsRefused", ErrorCondition::BadFileName, 0, true},
  };
  const std::string mine = defaultsFileText({{26, "/dev/ttyUSB7:"}, {1, "9600"}, {15, "60"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("corvane.bak");
    std::filesystem::remove("corvane.key");
    writeFile("corvane.def", mine);
    remote().clearDeviceFaults();
    remote().failDevice("/dev/ttyUSB7", c.condition, c.systemError);
    platform.screen().clearScreen();
    const size_t eventsBefore = remote().events().size();
    start();
    std::vector<Bytes> opened;
    for (size_t i = eventsBefore; i < remote().events().size(); ++i)
      if (remote().events()[i].kind == LineEvent::Kind::Open) opened.push_back(remote().events()[i].spec);
    EXPECT_EQ(rowText(screen(), 1).substr(0, 13), "===Proceed...");
    if (c.rebuilt) {
      EXPECT_EQ(readFile("corvane.def"), defaultsFileText());
      EXPECT_EQ(readFile("corvane.bak"), mine);
      EXPECT_THAT(opened, ElementsAre("/dev/ttyUSB7:9600,E,7,1,CS,DS", "COM1:300,E,7,1,CS,DS"));
      EXPECT_FALSE(state().lineLost);
      continue;
    }
    EXPECT_EQ(readFile("corvane.def"), mine);
    EXPECT_FALSE(fileExists("corvane.bak"));
    EXPECT_THAT(opened, ElementsAre("/dev/ttyUSB7:9600,E,7,1,CS,DS"));
    EXPECT_EQ(state().marginWidth, 60);  // the user's settings in effect
    EXPECT_EQ(state().lineSpec, "/dev/ttyUSB7:9600,E,7,1,CS,DS");
    EXPECT_TRUE(state().lineLost);
    EXPECT_TRUE(state().lineAwaited);
    EXPECT_FALSE(remote().isOpen());
    // Why, under the banner, and on row 25 what the program does about it.
    EXPECT_GT(rowWith("*** Line not opened: scripted device failure: /dev/ttyUSB7"), 1) << screenDump();
    EXPECT_GT(rowWith("(waiting for it; Alt-F names another line, Alt-X leaves)"), 1) << screenDump();
    EXPECT_THAT(row(25), HasSubstr(kLineAwaitedText));
    EXPECT_EQ(rowWith("Re-initializing"), 0);
  }
}

TEST_F(Startup, FactorySettingsFailingOtherwiseEndWithTheNonRecoverableStop) {
  writeFile("corvane.def", defaultsFileText({{26, "/dev/ttyUSB7:"}}));
  remote().failDevice("/dev/ttyUSB7", ErrorCondition::BadFileName);
  remote().failDevice("/dev/ttyS0", ErrorCondition::BadFileName);
  make();
  const std::optional<ProgramExit> exit = startupToExit();
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->status, kExitNonRecoverable);
  EXPECT_THAT(exit->report, HasSubstr("error 64 at line 151"));
  EXPECT_EQ(openedSpecs().size(), 2u);
  EXPECT_EQ(row(25).substr(1), " Sorry, NON-RECOVERABLE ERROR  64 at line 151");
}

// A drive that is not ready while the file is read: the drive message, and after a
// key the file is read again from its opening.
class FailingReads : public SwitchableFileSystem {
 public:
  explicit FailingReads(FileSystem& target) : SwitchableFileSystem(target) {}
  int failuresLeft = 1;

  std::unique_ptr<File> open(ByteView name, OpenMode mode) override {
    auto file = SwitchableFileSystem::open(name, mode);
    if (mode != OpenMode::Input || failuresLeft == 0) return file;
    --failuresLeft;
    return std::make_unique<ReadFailingFile>(std::move(file), ErrorCondition::DiskNotReady);
  }
};

TEST_F(Startup, DriveNotReadyWhileReadingWaitsForAKeyAndReadsAgain) {
  writeFile("corvane.def", defaultsFileText({{15, "50"}}));
  FailingReads failing(realFiles);
  useFileSystem(failing);
  typeIn(seconds(30), "x");
  make();
  runStartup(*session);
  EXPECT_GE(now(), seconds(30));  // it waited for the key
  EXPECT_EQ(platform.bell().rings(), 1u);
  EXPECT_EQ(state().marginWidth, 50);  // the file was read the second time
  EXPECT_FALSE(fileExists("corvane.bak"));
  EXPECT_EQ(remote().events().size(), 1u);
}

// A folder that cannot be written: no drive message to wait at, but a note on the start
// screen, and the factory settings in memory.
TEST_F(Startup, AFolderThatCannotBeWrittenGivesANoteInsteadOfTheDriveMessage) {
  FaultFileSystem faults(realFiles);
  faults.setWriteProtected(true);
  useFileSystem(faults);
  start();
  EXPECT_GT(rowWith("*** corvane.def cannot be written: changes to the settings will not be saved."), 1) << screenDump();
  EXPECT_GT(rowWith("*** corvane.key cannot be written: changes to the keys will not be saved."), 1) << screenDump();
  EXPECT_EQ(rowWith("Correct and hit any key"), 0);
  EXPECT_EQ(now(), seconds(0));  // nothing waited for
  EXPECT_FALSE(fileExists("corvane.def"));
  EXPECT_EQ(state().marginWidth, 70);
  EXPECT_EQ(rowText(screen(), 1).substr(0, 13), "===Proceed...");
}

// corvane.def that is no file: said so under the banner, the factory settings used, and
// nothing read from it, written over it or kept of it.
TEST_F(Startup, ASettingsFileThatIsNoFileIsSaidSoAndLeftAlone) {
  ASSERT_EQ(::mkfifo("corvane.def", 0600), 0);
  start();
  const int note = rowWith("*** corvane.def is not a file: the factory settings are used and not saved.");
  ASSERT_GT(note, 1) << screenDump();
  EXPECT_EQ(row(note + 1), "(open corvane.def: not a regular file)");
  EXPECT_TRUE(std::filesystem::is_fifo("corvane.def"));
  EXPECT_FALSE(fileExists("corvane.bak"));
  EXPECT_FALSE(fileExists("corvane.def.bak"));
  EXPECT_THAT(openedSpecs(), ElementsAre("COM1:300,E,7,1,CS,DS"));
  EXPECT_EQ(platform.bell().rings(), 1u);
}

}  // namespace
}  // namespace corvane
