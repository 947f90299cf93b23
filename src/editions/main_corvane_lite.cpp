/*
 * Runs the earlier edition as the arguments direct, returning its exit status.
 */
#include "editions/command_line.h"
#include "session/edition.h"

int main(int argc, char** argv) { return corvane::runFromCommandLine(corvane::Edition::earlier(), argc, argv); }
