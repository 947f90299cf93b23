#include "program/startup.h"

#include "macros/key_file.h"
#include "program/banner.h"
#include "session/error_handler.h"
#include "session/file_slots.h"
#include "session/program_end.h"
#include "session/screen_text.h"
#include "session/status_line.h"
#include "settings/defaults_file.h"

namespace corvane {

namespace {

constexpr Micros kReinitialisingPause = 2'000'000;

enum class Step { Defaults, Reinitialise, Screen, KeyStrings };

// A handler decision that ends the program is carried out; any other leaves it to
// the caller.
void endIfNoSerialPort(Session& session, ResumePoint point) {
  if (point == ResumePoint::NoSerialPortExit) noSerialPortExit(session);
}

// When the file cannot be written the handler says so, and start-up goes on with
// the settings in memory: they must be in effect before the line is opened.
void reportWriteFailure(Session& session, const Failure& failure) {
  endIfNoSerialPort(session, handleFailure(session, failure, FailureSite::DefaultsFileWriting));
}

// The table applied, with the settings the command line gave for this run in it.
void applySettings(Session& session) {
  overrideSettings(session.defaults, session.commandLine);
  applyDefaults(session);
}

// The factory settings are in effect afterwards, whether the file could be written or not,
// with those of the command line over them.
void rebuildSettings(Session& session) {
  try {
    rebuildDefaults(session);
  } catch (const Failure& failure) {
    reportWriteFailure(session, failure);
  }
  if (session.commandLine.any()) applySettings(session);
}

void reinitialiseSettings(Session& session) {
  session.platform.speaker().beep();
  printLine(session, "*** Re-initializing Default File ***");
  if (!session.lineFailureReason.empty()) printLine(session, "(" + session.lineFailureReason + ")");
  Platform& platform = session.platform;
  try {
    if (keepDefaultsBackup(session) != BackupOutcome::NothingToKeep)
      printLine(session, "(old settings kept in corvane.bak)");
    // A file that cannot be removed is replaced by the write just after, which reports
    // what goes wrong.
    try {
      platform.files().remove(kDefaultsFileName);
    } catch (const Failure&) {
    }
    rebuildSettings(session);
  } catch (const Failure& failure) {
    // The user's file could not be kept: it stays as it is, and the run goes on with
    // the factory settings in memory only.
    reportWriteFailure(session, failure);
    session.defaults = factoryDefaults(session.edition);
    applyDefaults(session);
  }
  // The start screen clears these lines at once: give the user time to read them.
  waitUntil(platform, platform.clock(), platform.clock().now() + kReinitialisingPause);
}

Step stepAfter(Session& session, ResumePoint point) {
  endIfNoSerialPort(session, point);
  switch (point) {
    case ResumePoint::RestartFromDefaults:
      return Step::Defaults;
    default:
      return Step::Reinitialise;
  }
}

// The settings from corvane.def, or the file rebuilt.
Step readSettings(Session& session) {
  DefaultsOutcome outcome;
  try {
    outcome = readDefaultsFile(session);
  } catch (const Failure& failure) {  // the drive failed: the user mends it and the file is read again
    return stepAfter(session, handleFailure(session, failure, FailureSite::DefaultsMarkerReading));
  }
  switch (outcome) {
    case DefaultsOutcome::Ok:
      applySettings(session);
      return Step::Screen;
    case DefaultsOutcome::Missing:
      rebuildSettings(session);
      return Step::Screen;
    case DefaultsOutcome::Upgraded:
      try {
        writeDefaultsFile(session);
      } catch (const Failure& failure) {
        reportWriteFailure(session, failure);
      }
      applySettings(session);
      return Step::Screen;
    case DefaultsOutcome::Bad:
      break;
  }
  return Step::Reinitialise;
}

// The start screen: the modem notice, the banner box and the version line.
void drawStartScreen(Session& session) {
  Screen& screen = session.screen();
  const SessionState& st = session.state;
  screen.moveCursor({}, {}, false);
  (void)session.platform.pollKey();  // a key pressed during start-up is dropped
  screen.setColours(st.foreground, st.background, st.background);
  screen.clearScreen();
  screen.moveCursor(1, 39);
  reverseColours(session);
  print(session, "     MAKE SURE THAT YOUR MODEM IS ON    ");
  normalColours(session);
  printLine(session);
  drawBanner(session);
}

// The function-key strings from corvane.key. After a drive failure the user mends the
// drive and the file is opened again; after any other the strings stay as they were
// and start-up goes on.
void loadKeyStrings(Session& session) {
  for (;;) {
    try {
      loadKeyFile(session);
      return;
    } catch (const Failure& failure) {
      const ResumePoint point = handleFailure(session, failure, FailureSite::KeyStringsLoading);
      endIfNoSerialPort(session, point);
      if (point != ResumePoint::RestartFromKeyStrings) return;
      session.screen().clearScreen();
    }
  }
}

// The line opened and the modem initialised. False when the settings were rebuilt
// and the line is to be tried again with them.
bool openLine(Session& session, bool factorySettings) {
  SerialLine& line = session.line();
  const SessionState& st = session.state;
  try {
    line.closeLine();
    line.openLine(st.lineSpec);
    if (!st.modemInit.empty()) line.sendBytes(st.modemInit);
    if (st.rate450 && session.edition.rate450) line.set450();
    return true;
  } catch (const Failure& failure) {
    if (session.lineFailureReason.empty()) session.lineFailureReason = failure.what();
    // The line the command line asked for: corvane.def is not at fault, and other
    // settings would not be what the user asked for.
    if (session.commandLine.any()) {
      closeEverything(session);
      throw ProgramExit{kExitNoSerialPort, session.edition.programName + ": " + failure.what()};
    }
    const FailureSite site = factorySettings ? FailureSite::LineOpeningFactorySettings : FailureSite::LineOpeningAtStartup;
    const ResumePoint point = handleFailure(session, failure, site);
    endIfNoSerialPort(session, point);
    if (point == ResumePoint::ReinitialiseDefaults && !factorySettings) return false;
    throw Resume{point};
  }
}

// Row 25, the ready marker, and the terminal loop may begin.
void showReady(Session& session) {
  session.state.savedRow = session.state.savedColumn = 1;
  drawStatusLine(session);
  session.screen().moveCursor(1, 1, true);
  printLine(session, session.edition.proceed);
}

}  // namespace

std::optional<StartupEntry> startupEntryFor(ResumePoint point) {
  switch (point) {
    case ResumePoint::RestartFromDefaults:
      return StartupEntry::Defaults;
    case ResumePoint::ReinitialiseDefaults:
      return StartupEntry::Reinitialise;
    case ResumePoint::RestartFromKeyStrings:
      return StartupEntry::KeyStrings;
    default:
      return std::nullopt;
  }
}

void runStartup(Session& session, StartupEntry entry) {
  Step step = Step::Defaults;
  switch (entry) {
    case StartupEntry::Beginning:
      session.screen().setTextMode(80);
      session.screen().moveCursor({}, {}, false);
      closeAllSlots(session);
      session.state = SessionState{};
      session.state.dialing.callStart = session.edition.noCallStart;
      break;
    case StartupEntry::Defaults:
      break;
    case StartupEntry::Reinitialise:
      step = Step::Reinitialise;
      break;
    case StartupEntry::KeyStrings:
      session.screen().clearScreen();
      step = Step::KeyStrings;
      break;
  }
  bool factorySettings = false;
  for (;;) {
    switch (step) {
      case Step::Defaults:
        step = readSettings(session);
        break;
      case Step::Reinitialise:
        reinitialiseSettings(session);
        step = Step::Screen;
        break;
      case Step::Screen:
        drawStartScreen(session);
        step = Step::KeyStrings;
        break;
      case Step::KeyStrings:
        loadKeyStrings(session);
        if (openLine(session, factorySettings)) {
          showReady(session);
          return;
        }
        factorySettings = true;
        step = Step::Reinitialise;
        break;
    }
  }
}

}  // namespace corvane
