// corvane.key: its records byte for byte, and the strings start-up takes from it.
#include "macros/key_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>

#include "program/program_fixture.h"

namespace corvane {
namespace {

using namespace pckeys;

const std::string kMarkerRecord = "INITIALIII" + std::string(118, ' ');

// A key record: the text filled with spaces to 126 bytes and the length field as given.
std::string keyRecord(const std::string& text, int length) {
  std::string r = text;
  r.resize(126, ' ');
  const auto field = static_cast<std::uint16_t>(static_cast<std::int16_t>(length));
  r += static_cast<char>(field & 0xff);
  r += static_cast<char>(field >> 8);
  return r;
}
std::string keyRecord(const std::string& text) { return keyRecord(text, static_cast<int>(text.size())); }

// The whole file: the marker record, then the given keys (1-40), the rest empty.
std::string keyFile(const std::map<int, std::string>& records = {}, int count = 40) {
  std::string out = kMarkerRecord;
  for (int n = 1; n <= count; ++n) out += records.count(n) ? records.at(n) : keyRecord("");
  return out;
}

class KeyFile : public ProgramFixture {};

TEST_F(KeyFile, RecordHoldsTheTextPaddedAndItsLittleEndianLength) {
  EXPECT_EQ(keyRecordBytes(""), std::string(126, ' ') + std::string(2, '\0'));
  EXPECT_EQ(keyRecordBytes("ATZ\r"), keyRecord("ATZ\r", 4));
  EXPECT_EQ(keyRecordBytes(std::string(126, 'x')), std::string(126, 'x') + "\x7e" + std::string(1, '\0'));
  // Trailing spaces are part of the string: the length, not the padding, ends it.
  EXPECT_EQ(keyRecordString(keyRecordBytes("ab  ")), "ab  ");
  EXPECT_EQ(keyRecordBytes(std::string(130, 'y')), std::string(126, 'y') + "\x7e" + std::string(1, '\0'));
}

TEST_F(KeyFile, MissingFileIsCreatedWithTheMarkerAnd40EmptyKeys) {
  start();
  const std::string file = readFile("corvane.key");
  EXPECT_EQ(file.size(), 5248u);
  EXPECT_EQ(file, keyFile());
  for (const Bytes& s : state().macros.functionKeyStrings) EXPECT_EQ(s, "");
}

// A file without its marker is kept as corvane.key.bak before it is initialised, and
// the start screen says so; an empty one has nothing to keep and is initialised silently.
TEST_F(KeyFile, FileWithoutItsMarkerIsKeptAndRebuilt) {
  for (const std::string& bad : {std::string("initialiii") + std::string(5238, 'k'), std::string("INITIAL")}) {
    writeFile("corvane.key", bad);
    platform.bell().clear();
    start();
    EXPECT_EQ(readFile("corvane.key"), keyFile()) << bad.substr(0, 10);
    EXPECT_EQ(readFile("corvane.key.bak"), bad);
    EXPECT_EQ(state().macros.functionKeyStrings[0], "");
    EXPECT_EQ(platform.bell().rings(), 1u);
    EXPECT_GT(rowWith("*** corvane.key was damaged: kept as corvane.key.bak, the keys begun anew"), 1);
  }
  std::filesystem::remove("corvane.key.bak");
  writeFile("corvane.key", "");
  platform.bell().clear();
  start();
  EXPECT_EQ(readFile("corvane.key"), keyFile());
  EXPECT_FALSE(fileExists("corvane.key.bak"));
  EXPECT_EQ(platform.bell().rings(), 0u);
  EXPECT_EQ(rowWith("damaged"), 0);
}

// Loading only reads: a file the user may read but not write loads (as an ordinary
// user; root writes through permission bits), and is left as it is.
TEST_F(KeyFile, AFileThatMayNotBeWrittenLoads) {
  const std::string file = keyFile({{1, keyRecord("read only")}});
  writeFile("corvane.key", file);
  ASSERT_EQ(::chmod("corvane.key", 0444), 0);
  start();
  EXPECT_EQ(state().macros.functionKeyStrings[0], "read only");
  EXPECT_EQ(readFile("corvane.key"), file);
  EXPECT_EQ(platform.bell().rings(), 0u);
}

// What cannot be used as the key file, or a folder where it cannot be made: the start
// screen says so, the keys are empty, and the program starts; nothing there is touched.
TEST_F(KeyFile, AKeyFileThatCannotBeUsedIsSaidSoAndTheProgramStarts) {
  const struct {
    const char* name;
    std::function<void()> make;
    const char* message;
  } cases[] = {
      {"fifo", [] { ASSERT_EQ(::mkfifo("corvane.key", 0600), 0); },
       "*** corvane.key is not a file: the function keys are empty and not saved."},
      {"device", [] { std::filesystem::create_symlink("/dev/zero", "corvane.key"); },
       "*** corvane.key is not a file: the function keys are empty and not saved."},
      {"directory", [] { std::filesystem::create_directory("corvane.key"); },
       "*** corvane.key is not a file: the function keys are empty and not saved."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all("corvane.key");
    c.make();
    platform.bell().clear();
    start();
    EXPECT_GT(rowWith(c.message), 1) << screenDump();
    EXPECT_GT(rowWith("(open corvane.key: "), 1) << screenDump();
    EXPECT_EQ(row(1).substr(0, 13), "===Proceed...");
    EXPECT_EQ(platform.bell().rings(), 1u);
    EXPECT_EQ(state().macros.functionKeyStrings[0], "");
    EXPECT_FALSE(std::filesystem::is_regular_file("corvane.key"));
  }
}

TEST_F(KeyFile, MarkerIsTheFirstTenBytesOnly) {
  std::string file = keyFile({{1, keyRecord("ATDT555\r")}});
  file.replace(10, 5, "junk!");
  writeFile("corvane.key", file);
  start();
  EXPECT_EQ(state().macros.functionKeyStrings[0], "ATDT555\r");
  EXPECT_EQ(readFile("corvane.key"), file);  // a valid file is not written to
}

TEST_F(KeyFile, StringsAreTakenByTheirLengthFields) {
  const struct {
    int n;
    std::string record;
    Bytes loaded;
  } cases[] = {
      {1, keyRecord("abcdef", 3), "abc"},
      {2, keyRecord("ends in spaces   "), "ends in spaces   "},
      {10, keyRecord(std::string(126, 'z')), std::string(126, 'z')},
      {11, keyRecord("\x01\x02\x7f\xff"), "\x01\x02\x7f\xff"},
      {21, keyRecord("negative", -1), ""},
      {30, keyRecord("too long", 127), ""},
      {31, keyRecord("far too long", 0x7fff), ""},
      {40, keyRecord("last"), "last"},
      {39, keyRecord("zero", 0), ""},
  };
  std::map<int, std::string> records;
  for (const auto& c : cases) records[c.n] = c.record;
  writeFile("corvane.key", keyFile(records));
  start();
  for (const auto& c : cases) EXPECT_EQ(state().macros.functionKeyStrings[c.n - 1], c.loaded) << "key " << c.n;
  EXPECT_EQ(readFile("corvane.key"), keyFile(records));
}

TEST_F(KeyFile, ShortFileGivesItsKeysAndLeavesTheRestEmpty) {
  writeFile("corvane.key", keyFile({{2, keyRecord("two")}}, 3) + "part");
  start();
  EXPECT_EQ(state().macros.functionKeyStrings[1], "two");
  EXPECT_EQ(state().macros.functionKeyStrings[3], "");  // the partial record: NUL length
  EXPECT_EQ(state().macros.functionKeyStrings[39], "");
}

TEST_F(KeyFile, KeysSendTheirStringsThroughTheTerminal) {
  writeFile("corvane.key", keyFile({{5, keyRecord("F5")},
                                    {21, keyRecord("ShiftF1")},
                                    {40, keyRecord("CtrlF10\r")},
                                    {13, keyRecord("AltF3")}}));
  startQuietly();
  state().echoOn = true;
  pressAndRun({fn(5), shiftFn(1), altFn(3), fn(6), ctrlFn(10)});
  EXPECT_EQ(remote().sentText(), "F5ShiftF1AltF3CtrlF10\r");
  EXPECT_THAT(screenRows(), ::testing::Contains("F5ShiftF1AltF3CtrlF10"));
}

// The first opening of corvane.key fails as a drive that is not ready would.
class KeyFileDriveNotReady : public SwitchableFileSystem {
 public:
  using SwitchableFileSystem::SwitchableFileSystem;
  int failuresLeft = 1;
  std::unique_ptr<File> open(ByteView name, OpenMode mode) override {
    if (name == "corvane.key" && failuresLeft > 0) {
      --failuresLeft;
      fail(ErrorCondition::DiskNotReady, "corvane.key: drive not ready (test)");
    }
    return SwitchableFileSystem::open(name, mode);
  }
};

TEST_F(KeyFile, DriveFailureShowsTheDriveMessageAndLoadsAgainAfterAKey) {
  writeFile("corvane.key", keyFile({{1, keyRecord("hello")}}));
  KeyFileDriveNotReady failing(realFiles);
  useFileSystem(failing);
  typeIn(seconds(20), "k");
  make();
  runStartup(*session);
  EXPECT_GE(now(), seconds(20));  // it waited for the key
  EXPECT_EQ(state().macros.functionKeyStrings[0], "hello");
  EXPECT_EQ(platform.bell().rings(), 1u);
  EXPECT_EQ(row(1), "===Proceed...");  // the screen was cleared before the second try
  EXPECT_EQ(rowWith("Can't read/write"), 0);
  EXPECT_EQ(remote().events().size(), 1u);  // the line opened once, after the keys
}

TEST_F(KeyFile, BothEditionsShareTheFile) {
  writeFile("corvane.key", keyFile({{3, keyRecord("shared")}}));
  start(Edition::earlier());
  EXPECT_EQ(state().macros.functionKeyStrings[2], "shared");
  EXPECT_EQ(readFile("corvane.key"), keyFile({{3, keyRecord("shared")}}));
}

}  // namespace
}  // namespace corvane
