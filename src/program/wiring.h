// The terminal's steps given to a session, for the commands below the program that
// keep the terminal going while they wait (a transmission, the Alt-key entry).
#pragma once
#include "session/session.h"

namespace corvane {

// Sets session.terminalSteps to the incoming path and the command-key dispatch.
void wireTerminalSteps(Session& session);

}  // namespace corvane
