// The device, speed and format given on the command line at start-up: they stand in
// the table for this run as if typed into the defaults editor, and never reach
// corvane.def by themselves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "program/startup.h"
#include "program_fixture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

class CommandLineSettings : public ProgramFixture {
 protected:
  // /dev/pts/9 at 9600 bit/s, 8N1.
  static SettingOverrides ptyAt9600() {
    SettingOverrides o;
    o.commPort = "/dev/pts/9:";
    o.baud = "9600";
    o.parity = "N";
    o.dataBits = "8";
    o.stopBits = "1";
    return o;
  }

  std::optional<ProgramExit> startWith(const SettingOverrides& overrides, const Edition& edition = Edition::current()) {
    make(edition);
    session->commandLine = overrides;
    try {
      runStartup(*session);
    } catch (const ProgramExit& exit) {
      return exit;
    }
    return std::nullopt;
  }

  // The line specifications opened since the mark.
  std::vector<Bytes> openedSpecs() {
    std::vector<Bytes> specs;
    const auto& events = remote().events();
    for (std::size_t i = mark_; i < events.size(); ++i)
      if (events[i].kind == LineEvent::Kind::Open) specs.push_back(events[i].spec);
    return specs;
  }
  void markEvents() { mark_ = remote().events().size(); }


  void expectTableHoldsThePty() {
    const DefaultsTable& t = session->defaults;
    EXPECT_EQ(t.values[1], "9600");
    EXPECT_EQ(t.values[2], "N");
    EXPECT_EQ(t.values[3], "8");
    EXPECT_EQ(t.values[4], "1");
    EXPECT_EQ(t.values[26], "/dev/pts/9:");
    EXPECT_EQ(state().commParams.baud(), "9600");
  }

 private:
  std::size_t mark_ = 0;
};

// Whatever state corvane.def is in, the line is the one asked for, and the file holds
// only what it held (or, rebuilt, the factory settings).
TEST_F(CommandLineSettings, OverrideTheFileForThisRunOnly) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // none: no corvane.def
    std::string after;
  };
  const std::string mine = defaultsFileText({{26, "/dev/ttyUSB3:"}, {1, "1200"}, {15, "50"}});
  const Case cases[] = {
      {"FileRead", mine, mine},
      {"NoFile", std::nullopt, defaultsFileText()},
      {"DamagedFile", std::string("\"NOT A MARKER\"\r\n\x1a"), defaultsFileText()},
      {"FileOfTheEarlierEdition", defaultsFileText({{15, "50"}}, 29), defaultsFileText({{15, "50"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.path() / "corvane.def");
    markEvents();
    if (c.before) writeFile("corvane.def", *c.before);
    ASSERT_FALSE(startWith(ptyAt9600()));
    EXPECT_THAT(openedSpecs(), ElementsAre("/dev/pts/9:9600,N,8,1,CS,DS"));
    expectTableHoldsThePty();
    EXPECT_EQ(readFile("corvane.def"), c.after);
  }
  // The file's other settings are in effect.
  writeFile("corvane.def", mine);
  ASSERT_FALSE(startWith(ptyAt9600()));
  EXPECT_EQ(state().marginWidth, 50);
}

TEST_F(CommandLineSettings, OnlyTheGivenSettingsChange) {
  writeFile("corvane.def", defaultsFileText({{26, "/dev/ttyUSB3:"}, {1, "1200"}}));
  SettingOverrides speedOnly;
  speedOnly.baud = "19200";
  ASSERT_FALSE(startWith(speedOnly));
  EXPECT_THAT(openedSpecs(), ElementsAre("/dev/ttyUSB3:19200,E,7,1,CS,DS"));

  markEvents();
  SettingOverrides deviceOnly;
  deviceOnly.commPort = "COM2:";
  ASSERT_FALSE(startWith(deviceOnly, Edition::earlier()));
  EXPECT_THAT(openedSpecs(), ElementsAre("COM2:300,E,7,1,CS,DS"));
  EXPECT_FALSE(session->defaults.firstAdapter);
}

// corvane.def is not at fault when the line the command line named cannot be opened:
// the program ends with the reason and leaves the file as it was.
TEST_F(CommandLineSettings, LineThatWillNotOpenEndsTheProgramAndLeavesTheFile) {
  const std::pair<const char*, ErrorCondition> failures[] = {
      {"NoSuchDevice", ErrorCondition::DeviceUnavailable},
      {"SettingsRefused", ErrorCondition::BadFileName},
  };
  const std::string mine = defaultsFileText({{26, "/dev/ttyUSB3:"}, {15, "50"}});
  for (const auto& [name, condition] : failures) {
    SCOPED_TRACE(name);
    writeFile("corvane.def", mine);
    markEvents();
    remote().clearDeviceFaults();
    remote().failDevice("/dev/pts/9", condition);
    const std::optional<ProgramExit> exit = startWith(ptyAt9600());
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->status, kExitNoSerialPort);
    EXPECT_EQ(exit->report, "corvane: scripted device failure: /dev/pts/9");
    EXPECT_THAT(openedSpecs(), ElementsAre("/dev/pts/9:9600,N,8,1,CS,DS"));
    EXPECT_EQ(readFile("corvane.def"), mine);
    EXPECT_FALSE(fileExists("corvane.bak"));
    EXPECT_FALSE(remote().dtr());
    EXPECT_EQ(rowWith("Re-initializing"), 0);
  }
}

// Nor does such a run write any file before it ends: not the factory corvane.def of an
// empty folder, not corvane.key, not the rewrite of an earlier edition's file, not the
// rebuild of a damaged one or its copies.
TEST_F(CommandLineSettings, LineThatWillNotOpenWritesNoFileAtAll) {
  const struct {
    const char* name;
    std::optional<std::string> defaults;  // corvane.def before the run; none: no file
  } folders[] = {
      {"EmptyFolder", std::nullopt},
      {"EarlierEditionsFile", defaultsFileText({{15, "50"}}, 29)},
      {"DamagedFile", std::string("\"NOT A MARKER\"\r\n\x1a")},
  };
  const std::pair<ErrorCondition, int> failures[] = {
      {ErrorCondition::DeviceUnavailable, ENOENT},
      {ErrorCondition::BadFileName, 0},
  };
  const std::filesystem::path folderPath = std::filesystem::current_path();
  ASSERT_EQ(folderPath.filename().string().rfind("corvane-test-", 0), 0u);  // the test's own folder
  for (const auto& folder : folders) {
    for (const auto& [condition, systemError] : failures) {
      SCOPED_TRACE(std::string(folder.name) + " " + std::to_string(conditionNumber(condition)));
      for (const auto& entry : std::filesystem::directory_iterator(folderPath))
        std::filesystem::remove_all(entry.path());
      if (folder.defaults) writeFile("corvane.def", *folder.defaults);
      remote().clearDeviceFaults();
      remote().failDevice("/dev/pts/9", condition, systemError);
      const std::optional<ProgramExit> exit = startWith(ptyAt9600());
      ASSERT_TRUE(exit);
      EXPECT_EQ(exit->status, kExitNoSerialPort);
      EXPECT_EQ(exit->report, "corvane: scripted device failure: /dev/pts/9");
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(folderPath))
        names.push_back(entry.path().filename().string());
      if (folder.defaults) {
        EXPECT_THAT(names, ElementsAre("corvane.def"));
        EXPECT_EQ(readFile("corvane.def"), *folder.defaults);
      } else {
        EXPECT_THAT(names, ::testing::IsEmpty());
      }
    }
  }
}

}  // namespace
}  // namespace corvane
