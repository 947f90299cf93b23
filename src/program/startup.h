// Start-up: the screen, the settings read from corvane.def (or rebuilt), the banner,
// the serial line opened and the modem initialised, row 25 and the ready marker.
#pragma once
#include <optional>

#include "session/resume.h"
#include "session/session.h"

namespace corvane {

enum class StartupEntry {
  Beginning,     // a fresh run
  Defaults,      // the defaults file read again from its opening
  Reinitialise,  // the defaults file rebuilt with the message
  KeyStrings,    // the screen cleared, the key strings loaded, the line reopened
};

// Runs start-up from the given point; returns when the terminal loop is to begin.
// Ends the program (ProgramExit) when there is no serial port.
void runStartup(Session& session, StartupEntry entry = StartupEntry::Beginning);

// The start-up point a resume point names, if it names one.
std::optional<StartupEntry> startupEntryFor(ResumePoint point);

}  // namespace corvane
