// The per-user folder of the settings files: $XDG_CONFIG_HOME/PROGRAM, or
// ~/.config/PROGRAM when XDG_CONFIG_HOME is unset, empty or not absolute (as the XDG
// base directory rules say to ignore a relative one).
#pragma once
#include <optional>
#include <string>

namespace corvane {

// The folder for `program` ("corvane", "corvane-lite") from the two variables' values
// (null when unset); none when neither gives an absolute path.
std::optional<std::string> settingsHomeFor(const std::string& program, const char* xdgConfigHome, const char* home);

// The same from this process's environment. (The password database is not asked for a
// missing HOME: the statically linked program could not read every kind of it.)
std::optional<std::string> settingsHome(const std::string& program);

// Where a run keeps its settings files. The working directory when it holds a
// corvane.def (found as the program finds it, any case, or anything by that name) or
// when the user chose the directory (-C); the per-user folder otherwise.
struct SettingsPlace {
  enum class Kind { WorkingDirectory, Home, NoHome } kind = Kind::WorkingDirectory;
  std::string folder;  // absolute; empty for NoHome (or a working directory that is gone)
};
SettingsPlace chooseSettingsPlace(const std::string& program, bool directoryChosen);

// Creates `folder` and any missing parents with mode 0700 (less the umask, as mkdir
// does); an existing one is left as it is. 0, or the errno of the step that failed
// (ENOTDIR when something that is no directory stands in the way).
int makeSettingsFolder(const std::string& folder);

}  // namespace corvane
