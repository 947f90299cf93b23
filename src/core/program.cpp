#include "core/program.h"

#include <cstdio>

namespace corvane {

// Filled in as the terminal comes together.
int runProgram(Platform&, const Edition&) { return 1; }
int runOnLinux(const Edition&) {
  std::fputs("corvane: not built yet\n", stderr);
  return 1;
}

}  // namespace corvane
