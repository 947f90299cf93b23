// Printer echo switched on and off, and the print-screen operation.
#pragma once
#include "emulation/emulation_host.h"

namespace corvane {

void printoutOn(Terminal& terminal);
void printoutOff(Terminal& terminal);
void printScreen(Terminal& terminal);

}  // namespace corvane
