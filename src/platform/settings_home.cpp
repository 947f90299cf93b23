/*
 * Finds the folder for a run's settings and, as a separate step, creates it. The working directory
 * is considered first; the environment is consulted only when nothing there claims the run.
 * makeSettingsFolder then builds a path from the outermost missing parent inwards.
 */
#include "platform/settings_home.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/linux_file_system.h"
#include "platform/working_directory.h"

namespace corvane {

namespace {

bool absolute(const char* path) { return path && path[0] == '/'; }

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::optional<std::string> settingsHomeFor(const std::string& program, const char* xdgConfigHome, const char* home) {
  if (absolute(xdgConfigHome)) return withoutTrailingSlashes(xdgConfigHome) + "/" + program;
  if (absolute(home)) {
    const std::string base = withoutTrailingSlashes(home);
    // A base of "/" is emptied so that HOME=/ gives "/.config/corvane", without a doubled slash.
    return (base == "/" ? std::string() : base) + "/.config/" + program;
  }
  return std::nullopt;
}

std::optional<std::string> settingsHome(const std::string& program) {
  return settingsHomeFor(program, std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

SettingsPlace chooseSettingsPlace(const std::string& program, bool directoryChosen) {
  struct stat st {};
  // lstat does not follow links, so a corvane.def link whose target is missing counts too.
  const bool defaultsHere = directoryChosen || LinuxFileSystem().exists("corvane.def") ||
                            ::lstat("corvane.def", &st) == 0;
  if (defaultsHere) {
    SettingsPlace place;
    workingDirectory(place.folder);
    return place;
  }
  if (const std::optional<std::string> home = settingsHome(program)) return {SettingsPlace::Kind::Home, *home};
  return {SettingsPlace::Kind::NoHome, {}};
}

int makeSettingsFolder(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  const std::size_t slash = folder.find_last_of('/');
  // Ends the recursion at the root, or at a relative name without a slash.
  if (slash != std::string::npos && slash > 0) {
    if (const int error = makeSettingsFolder(folder.substr(0, slash))) return error;
  }
  // EEXIST passes: another process may have made the folder since the stat, or, for "x/", the
  // recursion has just made "x".
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

}  // namespace corvane
