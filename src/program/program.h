// A whole run of the program: start-up, the terminal loop, the ends.
#pragma once
#include <string>

#include "platform/flow_control.h"
#include "platform/platform.h"
#include "platform/session_log.h"
#include "session/edition.h"
#include "session/setting_overrides.h"
#include "session/settings_folder.h"

namespace corvane {

// What a run is given besides the settings: where the settings files live, the session
// log (owned by the caller; none: no log), the device's flow control.
struct RunExtras {
  SettingsFolder settingsFolder;
  SessionLog* log = nullptr;
  FlowControl flow = FlowControl::None;
};

// Runs the program on the given platform; returns the exit status. `finalReport`
// receives the one line to print once the terminal is restored (empty after a
// normal exit). `commandLine` holds the settings the command line gave for this run.
int runProgram(Platform& platform, const Edition& edition, std::string& finalReport,
               const SettingOverrides& commandLine = {}, const RunExtras& extras = {});
int runProgram(Platform& platform, const Edition& edition);
// Sets up the real terminal and serial line, runs the program, restores the terminal
// whatever way it ends.
int runOnLinux(const Edition& edition, const SettingOverrides& commandLine = {}, const RunExtras& extras = {});

}  // namespace corvane
