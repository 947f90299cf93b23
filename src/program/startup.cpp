#include "program/startup.h"

#include <cstring>
#include <string>

#include "macros/key_file.h"
#include "platform/settings_home.h"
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

// What start-up could not do, and why, under the banner.
void noteOnStartScreen(Session& session, ByteView note, const Failure& failure) {
  session.startupNotes.push_back(Bytes(note));
  if (*failure.what()) session.startupNotes.push_back("(" + Bytes(failure.what()) + ")");
}

// When the file cannot be written the handler says so, and start-up goes on with
// the settings in memory: they must be in effect before the line is opened. A folder
// the user may not write is no fault to mend and wait for: the program runs, and the
// start screen says that changes to the settings are not kept.
void reportWriteFailure(Session& session, const Failure& failure) {
  if (failure.condition() == ErrorCondition::DiskWriteProtected) {
    noteOnStartScreen(session, "*** corvane.def cannot be written: changes to the settings will not be saved.", failure);
    return;
  }
  endIfNoSerialPort(session, handleFailure(session, failure, FailureSite::DefaultsFileWriting));
}

// The table applied, with the settings the command line gave for this run in it.
void applySettings(Session& session) {
  overrideSettings(session.defaults, session.commandLine);
  applyDefaults(session);
}

// The line the command line names opens before any file is written: when it does not,
// the run ends with the reason and leaves the folder as it found it. `opened` says it
// was opened here, so that the last step of start-up does not open it twice.
void openCommandLineLine(Session& session, bool& opened);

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

void reinitialiseSettings(Session& session, bool& lineOpened) {
  if (session.commandLine.any() && !lineOpened) {
    session.defaults = factoryDefaults(session.edition);
    applySettings(session);
    openCommandLineLine(session, lineOpened);
  }
  session.platform.speaker().beep();
  printLine(session, "*** Re-initializing Default File ***");
  if (!session.lineFailureReason.empty()) printLine(session, "(" + session.lineFailureReason + ")");
  Platform& platform = session.platform;
  try {
    switch (keepDefaultsBackup(session)) {
      case BackupOutcome::Kept:
      case BackupOutcome::AlreadyKept:
        printLine(session, "(old settings kept in corvane.bak)");
        break;
      case BackupOutcome::DamagedKept:
        printLine(session, "(damaged file kept in corvane.def.bak)");
        break;
      case BackupOutcome::NothingToKeep:
        break;
    }
    // The factory file replaces the old one in one step: no moment without either.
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

// corvane.def is a directory, a FIFO, a device or a link that leads nowhere: nothing
// to read, and nothing to write over. The factory settings are used, in memory only.
Step settingsInMemory(Session& session, const Failure& failure) {
  session.platform.speaker().beep();
  noteOnStartScreen(session, "*** corvane.def is not a file: the factory settings are used and not saved.",
                    failure);
  session.defaults = factoryDefaults(session.edition);
  applySettings(session);
  return Step::Screen;
}

// The settings from corvane.def, or the file rebuilt.
Step readSettings(Session& session, bool& lineOpened) {
  DefaultsOutcome outcome;
  try {
    outcome = readDefaultsFile(session);
  } catch (const Failure& failure) {
    if (failure.condition() == ErrorCondition::BadFileName) return settingsInMemory(session, failure);
    // The drive failed: the user mends it and the file is read again (or leaves).
    return stepAfter(session, handleFailure(session, failure, FailureSite::DefaultsMarkerReading));
  }
  switch (outcome) {
    case DefaultsOutcome::Ok:
      applySettings(session);
      return Step::Screen;
    case DefaultsOutcome::Missing:
      if (session.commandLine.any()) {
        session.defaults = factoryDefaults(session.edition);
        applySettings(session);
        openCommandLineLine(session, lineOpened);
      }
      rebuildSettings(session);
      return Step::Screen;
    case DefaultsOutcome::Upgraded:
      if (session.commandLine.any()) {
        // The file gets the table as read, not the settings of this run.
        const DefaultsTable read = session.defaults;
        applySettings(session);
        openCommandLineLine(session, lineOpened);
        session.defaults = read;
      }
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
  for (const Bytes& note : session.startupNotes) printLine(session, note);
  session.startupNotes.clear();
}

// The function-key strings from corvane.key. After a drive failure the user mends the
// drive and the file is opened again; after any other the strings stay as they were
// and start-up goes on. A file that cannot be written (a folder the user may not
// write) or cannot be used at all (a directory, a FIFO, a device) is said so, and the
// keys are used as read, or empty.
void loadKeyStrings(Session& session) {
  for (;;) {
    try {
      if (loadKeyFile(session) == KeyFileOutcome::DamagedKept) {
        session.platform.speaker().beep();
        printLine(session, "*** corvane.key was damaged: kept as corvane.key.bak, the keys begun anew");
      }
      return;
    } catch (const Failure& failure) {
      if (failure.condition() == ErrorCondition::DiskWriteProtected ||
          failure.condition() == ErrorCondition::BadFileName) {
        session.platform.speaker().beep();
        printLine(session, failure.condition() == ErrorCondition::BadFileName
                               ? "*** corvane.key is not a file: the function keys are empty and not saved."
                               : "*** corvane.key cannot be written: changes to the keys will not be saved.");
        printLine(session, "(" + Bytes(failure.what()) + ")");
        return;
      }
      const ResumePoint point = handleFailure(session, failure, FailureSite::KeyStringsLoading);
      endIfNoSerialPort(session, point);
      if (point != ResumePoint::RestartFromKeyStrings) return;
      session.screen().clearScreen();
    }
  }
}

// The line the command line asked for could not be opened: corvane.def is not at
// fault, and other settings would not be what the user asked for.
[[noreturn]] void commandLineLineFailed(Session& session, const Failure& failure) {
  if (session.lineFailureReason.empty()) session.lineFailureReason = failure.what();
  closeEverything(session);
  throw ProgramExit{kExitNoSerialPort, session.edition.programName + ": " + failure.what()};
}

void openCommandLineLine(Session& session, bool& opened) {
  if (opened) return;
  try {
    session.line().closeLine();
    session.line().openLine(session.state.lineSpec);
  } catch (const Failure& failure) {
    commandLineLineFailed(session, failure);
  }
  opened = true;
  std::string& folder = session.settingsFolder.toMake;
  if (folder.empty()) return;
  if (const int error = makeSettingsFolder(folder)) {
    closeEverything(session);
    throw ProgramExit{kExitNoSerialPort, session.edition.programName + ": cannot make the settings folder '" + folder +
                                             "': " + std::strerror(error) + "; use -C DIR"};
  }
  folder.clear();
}

// The line opened (unless start-up opened it already) and the modem initialised. False
// when the settings were rebuilt and the line is to be tried again with them. A device
// that is away for now leaves the line closed and the settings as they are: the
// terminal loop waits for it.
bool openLine(Session& session, bool factorySettings, bool alreadyOpen) {
  SerialLine& line = session.line();
  SessionState& st = session.state;
  try {
    if (!alreadyOpen || !line.isOpen()) {
      line.closeLine();
      line.openLine(st.lineSpec);
    }
    st.lineLost = st.lineAwaited = false;  // a line lost before a restart is open again
    if (!st.modemInit.empty()) line.sendBytes(st.modemInit);
    if (st.rate450 && session.edition.rate450) line.set450();
    return true;
  } catch (const Failure& failure) {
    if (session.commandLine.any()) commandLineLineFailed(session, failure);
    if (session.lineFailureReason.empty()) session.lineFailureReason = failure.what();
    const FailureSite site = factorySettings ? FailureSite::LineOpeningFactorySettings : FailureSite::LineOpeningAtStartup;
    const ResumePoint point = handleFailure(session, failure, site);
    endIfNoSerialPort(session, point);
    if (point == ResumePoint::TerminalLoop) {
      session.lineFailureReason.clear();  // said where the handler waits for the device
      return true;
    }
    if (point == ResumePoint::ReinitialiseDefaults && !factorySettings) return false;
    throw Resume{point};
  }
}

// Row 25, the ready marker, and the terminal loop may begin.
void showReady(Session& session) {
  session.state.savedRow = session.state.savedColumn = 1;
  drawStatusLine(session);
  if (session.state.lineLost) showStatusMessage(session);  // what the line waits for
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
      session.remotePrinting = RemotePrinting{};
      session.remotePrinting.limit = session.commandLine.remotePrintLimit.value_or(kDefaultRemotePrintLimit);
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
  bool lineOpened = false;  // by openCommandLineLine
  for (;;) {
    switch (step) {
      case Step::Defaults:
        step = readSettings(session, lineOpened);
        break;
      case Step::Reinitialise:
        reinitialiseSettings(session, lineOpened);
        step = Step::Screen;
        break;
      case Step::Screen:
        drawStartScreen(session);
        step = Step::KeyStrings;
        break;
      case Step::KeyStrings:
        if (session.commandLine.any()) openCommandLineLine(session, lineOpened);
        loadKeyStrings(session);
        if (openLine(session, factorySettings, lineOpened)) {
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
