// The PC's print-screen service: all 25 rows to "LPT1:", each followed by CR LF.
#pragma once
#include "platform/printer.h"
#include "platform/screen.h"

namespace corvane {

void printScreenService(const Screen& screen, Printers& printers);
// The rows as the service prints them, to a printer already open.
void printScreenRows(const Screen& screen, PrinterOutput& printer);

}  // namespace corvane
