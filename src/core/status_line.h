// Row 25: the help line, the Alt-key row, and messages; inline messages in the text.
#pragma once
#include "core/session.h"

namespace corvane {

inline constexpr const char* kHelpLineText =
    "^PrtSc=prnt  Alt- T=tran R=recv V=view D=dial E=echo M=mesg X=exit <Home>=Help";

void drawStatusLine(Session& session);
void showStatusMessage(Session& session);  // shows state.statusMessage
void showInlineMessage(Session& session);  // "<<" statusMessage ">>" at the cursor

}  // namespace corvane
