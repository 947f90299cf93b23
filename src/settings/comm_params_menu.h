// Alt-P: the line parameters in effect, and a switch of the line to one of the fixed
// speed and format combinations (450 bit/s included), or the working settings back to
// the defaults. The file prompt shows the same menu when a transfer needs 8 data bits.
#pragma once
#include "session/session.h"

namespace corvane {

// The whole menu with its title; returns to the terminal loop.
void commParamsMenu(Session& session);
// The menu without beep, clearing or title, below the file prompt's refusal; returns to
// the terminal loop, not to the prompt.
void commParamsMenuFromTransfer(Session& session);
// The speed and format in reverse colours, then the echo, message, strip and pacing
// settings, from the cursor on.
void showParams(Session& session);

}  // namespace corvane
