// What the program gives a session before it runs: the terminal emulation of its
// edition, and the terminal's steps for the commands below the program that keep the
// terminal going while they wait (a transmission, the Alt-key entry).
#pragma once
#include "session/session.h"

namespace corvane {

// Sets session.emulation to the edition's engine and session.terminalSteps to the
// incoming path and the command-key dispatch; gives the session its scrollback (as
// many rows as session.commandLine says) and feeds it from the screen.
void wireSession(Session& session);

}  // namespace corvane
