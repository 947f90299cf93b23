/*
 * Runs the current edition and exits with the status runOnLinux returns.
 */
#include "core/program.h"
#include "editions/edition.h"

int main() { return corvane::runOnLinux(corvane::Edition::current()); }
