// The small commands of the command keys: each runs at once and returns to the
// terminal loop.
#pragma once
#include "session/session.h"

namespace corvane {

// Alt-H: the line closed and reopened (the modem hangs up), then "+++" and "ATZ".
void hangUp(Session& session);
// Ctrl-End.
void sendBreakSignal(Session& session);
// Alt-E and Alt-M.
void toggleEcho(Session& session);
void toggleMessages(Session& session);
// Ctrl-PrtSc (Ctrl-PgUp): printer echo on or off.
void togglePrintout(Session& session);
// Alt-L and Alt-W ask for a new value on the terminal area.
void askLoggedDrive(Session& session);
void askWidthAlarm(Session& session);
// Alt-C: screen cleared, row 25 drawn again.
void clearScreenCommand(Session& session);
// Shift-Tab.
void showVersion(Session& session);
// Alt-A: 80 columns to 40 and back.
void toggleColumns(Session& session);
// Alt-X: asks, and ends the program on y (throws ProgramExit).
void exitCommand(Session& session);
// Alt-Q.
void redialCommand(Session& session);

}  // namespace corvane
