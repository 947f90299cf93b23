// The command line of both programs: `corvane [OPTION]... [DEVICE]`. What it gives stands
// in for settings of corvane.def for this run only.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/flow_control.h"
#include "session/edition.h"
#include "session/setting_overrides.h"

namespace corvane {

inline constexpr int kExitUsage = 2;  // a bad command line; nothing was opened or written

struct CommandLine {
  SettingOverrides settings;  // the device, speed and format of this run
  std::string directory;      // where to run; empty: where started
  std::string logPath;        // --log: the session log; empty: none
  bool logTimestamps = false;  // --log-timestamps
  FlowControl flow = FlowControl::None;  // --flow
  bool where = false;          // --where: print the settings folder and exit
  // Set when the program is not to run: 0 after --help or --version, kExitUsage for a
  // bad command line.
  std::optional<int> exitStatus;
  std::string message;  // for stdout with status 0, the one line for stderr otherwise
};

// Parses the arguments (args[0] is the program's name). A relative DEVICE is taken from
// the directory the program was started in, before --directory is entered.
CommandLine parseCommandLine(const Edition& edition, const std::vector<std::string>& args);

std::string usageText(const Edition& edition);
std::string versionText(const Edition& edition);

// What a program's main does: parses, answers --help and --version or refuses a bad
// command line, enters the directory, then runs the program on this terminal.
int runFromCommandLine(const Edition& edition, int argc, char** argv);

}  // namespace corvane
