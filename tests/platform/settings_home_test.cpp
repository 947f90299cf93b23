/*
 * Checks how the settings folder is derived from XDG_CONFIG_HOME and HOME, how it is made on disk,
 * and when the working directory takes its place. The derivation gets both values as arguments, so
 * its table needs no environment. The last test goes through the real environment and current
 * directory instead, and sets or clears variables between its steps.
 */
#include "platform/settings_home.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace corvane {
namespace {

TEST(SettingsHome, FolderFromTheVariables) {
  struct Case {
    const char* name;
    const char* program;
    const char* xdg;
    const char* home;
    // No value means no folder can be named: XDG gives nothing and HOME is unset or relative.
    std::optional<std::string> folder;
  };
  // Slashes at the end are dropped before joining: "/x/config//" gives "/x/config/corvane", and a
  // HOME of "/" gives "/.config/corvane" with a single leading slash.
  const Case cases[] = {
      {"XdgWins", "corvane", "/x/config", "/home/u", "/x/config/corvane"},
      {"XdgUnset", "corvane", nullptr, "/home/u", "/home/u/.config/corvane"},
      {"XdgEmpty", "corvane", "", "/home/u", "/home/u/.config/corvane"},
      {"XdgRelativeIsIgnored", "corvane", "config", "/home/u", "/home/u/.config/corvane"},
      {"TrailingSlashes", "corvane", "/x/config//", nullptr, "/x/config/corvane"},
      {"HomeWithSlash", "corvane", nullptr, "/home/u/", "/home/u/.config/corvane"},
      {"HomeIsTheRoot", "corvane", nullptr, "/", "/.config/corvane"},
      {"TheEarlierEditionHasItsOwn", "corvane-lite", nullptr, "/home/u", "/home/u/.config/corvane-lite"},
      {"TheEarlierEditionUnderXdg", "corvane-lite", "/x", "/home/u", "/x/corvane-lite"},
      {"NoHome", "corvane", nullptr, nullptr, std::nullopt},
      {"RelativeHome", "corvane", nullptr, "home", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(settingsHomeFor(c.program, c.xdg, c.home), c.folder);
  }
}

mode_t modeOf(const std::filesystem::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // Drops the file type bits, so a private directory compares as 0700 and not 040700.
  return st.st_mode & 07777;
}

// Parents are made as needed, each 0700 (the umask allowing); folders already there
// keep their mode.
TEST(SettingsHome, FolderIsMadeWithItsParentsPrivate) {
  TempDir dir;
  // A umask of 022 leaves 0700 whole but would turn 0777 into 0755, so a folder requested with
  // wider rights shows up below.
  const mode_t before = ::umask(022);
  ::chmod(dir.path().c_str(), 0755);
  const auto folder = dir.path() / "home" / ".config" / "corvane";
  EXPECT_EQ(makeSettingsFolder(folder.string()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  for (const auto& made : {dir.path() / "home", dir.path() / "home" / ".config", folder})
    EXPECT_EQ(modeOf(made), 0700u) << made;
  EXPECT_EQ(modeOf(dir.path()), 0755u) << "an existing parent changed";
  ::chmod(folder.c_str(), 0750);
  // 0750 differs from the mode used for new folders, so a second call that set the mode again
  // would be noticed.
  EXPECT_EQ(makeSettingsFolder(folder.string()), 0) << "again";
  EXPECT_EQ(modeOf(folder), 0750u) << "an existing folder changed";
  ::umask(before);
}

TEST(SettingsHome, AFileInTheWayIsNoFolder) {
  TempDir dir;
  { std::ofstream(dir.path() / ".config"); }
  // The file stands first as a parent, then as the folder itself; both must give ENOTDIR, although
  // a plain mkdir reports EEXIST for the second.
  EXPECT_EQ(makeSettingsFolder((dir.path() / ".config" / "corvane").string()), ENOTDIR);
  EXPECT_EQ(makeSettingsFolder((dir.path() / ".config").string()), ENOTDIR);
}

// The working directory when it holds a corvane.def (any case, any kind of entry) or
// was chosen; the per-user folder otherwise.
TEST(SettingsHome, PlaceIsTheWorkingDirectoryOnlyWithItsCorvaneDefOrWhenChosen) {
  TempDir dir(true);
  const std::string cwd = std::filesystem::current_path().string();
  ::setenv("XDG_CONFIG_HOME", "/x", 1);
  struct Case {
    const char* name;
    const char* entry;  // made in the working directory; "" none
    bool directory;     // the entry is a folder
    bool chosen;
    SettingsPlace::Kind kind;
  };
  const Case cases[] = {
      {"Empty", "", false, false, SettingsPlace::Kind::Home},
      {"Chosen", "", false, true, SettingsPlace::Kind::WorkingDirectory},
      {"DefaultsFile", "corvane.def", false, false, SettingsPlace::Kind::WorkingDirectory},
      {"DefaultsFileInCapitals", "CORVANE.DEF", false, false, SettingsPlace::Kind::WorkingDirectory},
      {"DefaultsFolder", "corvane.def", true, false, SettingsPlace::Kind::WorkingDirectory},
      {"OnlyAKeyFile", "corvane.key", false, false, SettingsPlace::Kind::Home},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this a corvane.def left by one case would decide the next, such as OnlyAKeyFile. It
    // deletes whatever the current directory holds, so that must be a disposable one.
    for (const auto& e : std::filesystem::directory_iterator(cwd)) std::filesystem::remove_all(e.path());
    if (*c.entry && c.directory) std::filesystem::create_directory(c.entry);
    if (*c.entry && !c.directory) std::ofstream{c.entry};
    const SettingsPlace place = chooseSettingsPlace("corvane", c.chosen);
    EXPECT_EQ(place.kind, c.kind);
    EXPECT_EQ(place.folder, c.kind == SettingsPlace::Kind::Home ? "/x/corvane" : cwd);
  }
  ::unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // Copied because the pointer from getenv may not outlive the unsetenv below.
  const std::string savedHome = home ? home : "";
  ::unsetenv("HOME");
  for (const auto& e : std::filesystem::directory_iterator(cwd)) std::filesystem::remove_all(e.path());
  // With both variables unset and the directory emptied, no place is left to choose.
  EXPECT_EQ(chooseSettingsPlace("corvane", false).kind, SettingsPlace::Kind::NoHome);
  if (home) ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace corvane
