// A whole run of the program: start-up, the terminal loop, the ends.
#pragma once
#include <string>

#include "platform/platform.h"
#include "session/edition.h"
#include "session/setting_overrides.h"

namespace corvane {

// Runs the program on the given platform; returns the exit status. `finalReport`
// receives the one line to print once the terminal is restored (empty after a
// normal exit). `commandLine` holds the settings the command line gave for this run.
int runProgram(Platform& platform, const Edition& edition, std::string& finalReport,
               const SettingOverrides& commandLine = {});
int runProgram(Platform& platform, const Edition& edition);
// Sets up the real terminal and serial line, runs the program, restores the terminal
// whatever way it ends.
int runOnLinux(const Edition& edition, const SettingOverrides& commandLine = {});

}  // namespace corvane
