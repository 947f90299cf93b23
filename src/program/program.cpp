#include "program/program.h"

#include <cstdio>
#include <exception>
#include <optional>

#include "program/startup.h"
#include "program/terminal_loop.h"
#include "program/wiring.h"
#include "session/program_end.h"
#include "session/resume.h"
#include "session/session.h"

#include "platform/linux_platform.h"

namespace corvane {

int runProgram(Platform& platform, const Edition& edition, std::string& finalReport,
               const SettingOverrides& commandLine, const RunExtras& extras) {
  Session session(platform, edition);
  session.commandLine = commandLine;
  wireSession(session);
  session.settingsFolder = extras.settingsFolder;
  session.sessionLog = extras.log;
  try {
    // Where start-up begins before the next terminal loop; none: the loop goes on at once.
    std::optional<StartupEntry> entry = StartupEntry::Beginning;
    for (;;) {
      try {
        if (entry) runStartup(session, *entry);
        TerminalLoop(session).run();
      } catch (const Resume& resume) {
        if (resume.point == ResumePoint::NoSerialPortExit) noSerialPortExit(session);
        entry = startupEntryFor(resume.point);
      } catch (const Failure& failure) {
        // Start-up handles the failures of its own steps; one that gets here had no
        // place to go on.
        nonRecoverableStop(session, failure, FailureSite::EarlyStartup);
      }
    }
  } catch (const ProgramExit& exit) {
    finalReport = exit.report;
    return exit.status;
  } catch (const TerminationRequested& termination) {
    // A second signal while the files are closed (a printer command still running)
    // cuts the wait short: the program ends all the same.
    try {
      closeEverything(session);
    } catch (const TerminationRequested&) {
    }
    return exitStatusForSignal(termination.signal);
  }
}

int runProgram(Platform& platform, const Edition& edition) {
  std::string report;
  return runProgram(platform, edition, report);
}

int runOnLinux(const Edition& edition, const SettingOverrides& commandLine, const RunExtras& extras) {
  const std::string& name = edition.programName;
  std::string finalReport;
  int status = kExitNonRecoverable;
  // The platform lives in this scope only, so the terminal is restored before the
  // report is printed, however the run ended.
  try {
    LinuxPlatform platform(commandLine.noLock ? std::nullopt : std::optional<std::string>(kLockDirectory));
    platform.setFlowControl(extras.flow);
    platform.setShowsPartInSmallTerminals(edition.smallTerminals);
    status = runProgram(platform, edition, finalReport, commandLine, extras);
  } catch (const std::exception& e) {
    finalReport = name + ": " + e.what();
  } catch (...) {
    finalReport = std::string(name) + ": ended by an unexpected error";
  }
  if (!finalReport.empty()) std::fprintf(stderr, "%s\n", finalReport.c_str());
  return status;
}

}  // namespace corvane
