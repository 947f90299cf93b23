// Printer echo switched on and off, and the print-screen operation.
#pragma once
#include "core/session.h"

namespace corvane {

void printoutOn(Session& session);
void printoutOff(Session& session);
void printScreen(Session& session);

}  // namespace corvane
