// The PC's print-screen service: all 25 rows to "LPT1:", each followed by CR LF.
#pragma once
#include "platform/printer.h"
#include "platform/screen.h"

namespace corvane {

void printScreenService(const Screen& screen, Printers& printers);

}  // namespace corvane
