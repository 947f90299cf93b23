// Printer echo switched on and off, and the print-screen operation.
#pragma once
#include "emulation/emulation_host.h"

namespace corvane {

// Who asks for printing: the user (Ctrl-PgUp), or the remote side with a sequence from
// the line, whose printing is bounded (session/remote_printing.h).
enum class PrintRequester { User, Remote };

// Echo belongs to whoever switched it on from off: what the remote side's echo prints
// counts against its limit, the user's is never held back, and a request from the
// line while the user's echo is on leaves it the user's. A request from the line is
// dropped, not kept for later, once the limit is reached or when it would start a
// printer command within a second of the last start it asked for: echo stays as it
// was, and while that is off the text that follows goes to no printer.
void printoutOn(Terminal& terminal, PrintRequester requester);
void printoutOff(Terminal& terminal);
// The print screen the remote side asks for: the rows to "LPT1:" as far as its limit
// allows.
void printScreen(Terminal& terminal);
// The remote side's printing has reached its limit: the echo it switched on ends
// (printer closed, no message in the text) and the host is told.
void remotePrintLimitReached(Terminal& terminal);

}  // namespace corvane
