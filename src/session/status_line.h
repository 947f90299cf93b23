// Row 25: the help line, the Alt-key row, and messages; inline messages in the text.
#pragma once
#include "session/session.h"

namespace corvane {

inline constexpr const char* kHelpLineText =
    "^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help";
// In VT220 Home goes to the remote side: F12 shows the command summary.
inline constexpr const char* kVt220HelpLineText =
    "^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit  <F12>=Help";

void drawStatusLine(Session& session);
// Row 25 once a command that showed its own message there ends: while the line is lost,
// what the error handler said of it (the user still has to reopen it), otherwise
// drawStatusLine.
void restoreStatusLine(Session& session);
// drawStatusLine without its Alt-key test: the help line (or a blank row) on row 25.
void drawHelpLine(Session& session);
// The ten Alt-key fields on row 25, drawn at the cursor's expense (the caller puts
// the cursor back).
void drawAltKeyRow(Session& session);
void showStatusMessage(Session& session);  // shows state.statusMessage
// Writes on row 25 from `column`, never into the last column of the row: a character
// there would wrap and scroll the terminal area. At 80 columns every text of row 25
// ends by column 79; at 40 columns the rest is cut.
void putOnStatusRow(Session& session, int column, ByteView text);
void showInlineMessage(Session& session);  // "<<" statusMessage ">>" at the cursor
// The first time in a run, the status message that the remote side's printing has
// stopped at its limit; afterwards nothing.
void noteRemotePrintLimit(Session& session);

}  // namespace corvane
