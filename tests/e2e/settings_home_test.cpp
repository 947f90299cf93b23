// Where the real program keeps its settings files, the session log and the device's flow
// control, each with the real program in a terminal and its line on a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_harness.h"

extern char** environ;

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& text) { return "'" + text + "'"; }

mode_t modeOf(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::is_directory(folder)) return names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// What a command line prints on its standard output (the program run without a
// terminal), and its exit status.
struct Output {
  std::string text;
  int status = -1;
};
Output runShell(const std::string& command) {
  Output out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.text.append(buffer, n);
  const int status = ::pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// --- The settings folder -----------------------------------------------------------

// One start: what the working directory holds and what is chosen, and where the
// settings files must land.
struct FolderCase {
  const char* name;
  bool lite;
  bool xdgSet;          // XDG_CONFIG_HOME names a folder of the test's (unset otherwise)
  bool defaultsHere;    // a corvane.def in the working directory
  bool directoryOption; // -C names another folder
};

class SettingsFolder : public ::testing::TestWithParam<FolderCase> {
 protected:
  TempDir dir;       // the working directory
  TempDir elsewhere; // XDG_CONFIG_HOME, or the folder of -C
  PseudoTerminal line;
};

TEST_P(SettingsFolder, FilesGoWhereTheyBelongAndWhereSaysSo) {
  const FolderCase& c = GetParam();
  const std::string binary = c.lite ? CORVANE_LITE_BINARY : CORVANE_BINARY;
  const std::string program = c.lite ? "corvane-lite" : "corvane";
  const int count = c.lite ? 29 : 30;
  const std::string defaults = defaultsFileBytes(settingsForDevice(line.devicePath(), count));
  if (c.defaultsHere) writeFile(dir / "corvane.def", defaults);
  const fs::path chosen = elsewhere / "chosen";
  if (c.directoryOption) {
    fs::create_directory(chosen);
    writeFile(chosen / "corvane.def", defaults);
  }
  const std::string options = c.directoryOption ? " -C " + quoted(chosen.string()) : "";
  const std::string environment = c.xdgSet ? "XDG_CONFIG_HOME=" + quoted((elsewhere / "config").string()) + " " : "";
  // The device on the command line: the per-user folder starts without a corvane.def.
  TmuxPane pane(dir.path(), "exec env " + environment + quoted(binary) + options + " " + quoted(line.devicePath()) +
                                " -b 9600 -f 8N1");
  const fs::path home = pane.homeFolder();
  const fs::path folder = c.directoryOption ? chosen
                          : c.defaultsHere  ? dir.path()
                          : c.xdgSet        ? elsewhere / "config" / program
                                            : home / ".config" / program;
  ASSERT_TRUE(pane.waitForText(c.lite ? "===Proceed ..." : kProceed)) << pane.lastDump();

  // --where answers the same folder, and makes nothing.
  const Output where = runShell("cd " + quoted(dir.path().string()) + " && env HOME=" + quoted(home.string()) + " " +
                                (c.xdgSet ? environment : "XDG_CONFIG_HOME= ") + quoted(binary) + options + " --where");
  EXPECT_EQ(where.status, 0);
  EXPECT_EQ(where.text, folder.string() + "\n");

  // A capture, named by the user, goes to the working directory whatever the folder
  // (with -C the program works in the folder named).
  const fs::path working = c.directoryOption ? chosen : dir.path();
  pane.keys({"M-r"});
  ASSERT_TRUE(pane.waitForText("   specification:")) << pane.lastDump();
  pane.type("cap.txt");
  pane.keys({"Enter"});
  ASSERT_TRUE(pane.waitForText(" Receiving B:CAP.TXT")) << pane.lastDump();
  line.send("captured\r\n");
  ASSERT_TRUE(pane.waitForText("captured")) << pane.lastDump();
  EXPECT_EQ(readFile(working / "CAP.TXT"), "captured\r\n");

  EXPECT_TRUE(fs::exists(folder / "corvane.def")) << folder;
  EXPECT_TRUE(fs::exists(folder / "corvane.key")) << folder;
  if (!c.defaultsHere && !c.directoryOption) {
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"CAP.TXT"}) << "settings files in the working directory";
    EXPECT_EQ(modeOf(folder), 0700u);
    if (!c.xdgSet) {
      EXPECT_EQ(modeOf(home / ".config"), 0700u);
    }
  } else {
    EXPECT_FALSE(fs::exists(home / ".config")) << "the per-user folder was made";
    EXPECT_FALSE(fs::exists(elsewhere / "config")) << "the per-user folder was made";
  }
  if (c.directoryOption) {
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{}) << "files where the program was started";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, SettingsFolder,
    ::testing::Values(FolderCase{"XdgUnset", false, false, false, false}, FolderCase{"XdgSet", false, true, false, false},
                      FolderCase{"DefaultsHereWin", false, true, true, false},
                      FolderCase{"DirectoryOptionWins", false, true, false, true},
                      FolderCase{"LiteHasItsOwnFolder", true, false, false, false},
                      FolderCase{"LiteUnderXdg", true, true, false, false}),
    [](const auto& param) { return std::string(param.param.name); });

// A settings folder made by an ordinary user is that user's, 0700; one that cannot be
// made ends the program with the reason, status 1, before the screen is set up.
TEST(SettingsFolderAsUser, IsMadeForTheUserOrTheProgramSaysWhyNot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  if (std::system("setpriv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
  constexpr uid_t kNobody = 65534;
  TempDir dir, homes, ended;
  PseudoTerminal line;
  ::chmod(dir.path().c_str(), 0777);
  ::chmod(homes.path().c_str(), 0755);
  ::chmod(line.devicePath().c_str(), 0666);
  const fs::path own = homes / "own", foreign = homes / "foreign";
  fs::create_directory(own);
  fs::create_directory(foreign);
  ASSERT_EQ(::chown(own.c_str(), kNobody, kNobody), 0);
  const std::string status = (ended / "status").string();
  auto command = [&](const fs::path& home) {
    return "env HOME=" + quoted(home.string()) + " setpriv --reuid=65534 --regid=65534 --clear-groups " +
           quoted(CORVANE_BINARY) + " " + quoted(line.devicePath()) + "; echo $? >" + quoted(status);
  };
  {
    TmuxPane pane(dir.path(), command(own));
    ASSERT_TRUE(pane.waitForText(kProceed)) << pane.lastDump();
    struct stat st {};
    ASSERT_EQ(::stat((own / ".config" / "corvane").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(fs::exists(own / ".config" / "corvane" / "corvane.def"));
  }
  TmuxPane pane(dir.path(), command(foreign), 200);  // the message on one row
  ASSERT_TRUE(waitFor([&] { return fs::exists(status) && readFile(status)->size() > 0; })) << pane.lastDump();
  EXPECT_EQ(readFile(status), "1\n");
  ASSERT_TRUE(pane.waitForText("corvane: cannot make the settings folder '" + (foreign / ".config" / "corvane").string() +
                               "': Permission denied; use -C DIR"))
      << pane.lastDump();
  EXPECT_FALSE(pane.screen().contains("CORVANE III")) << pane.lastDump();
}

}  // namespace
}  // namespace corvane::e2e
