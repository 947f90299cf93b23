#include "platform/terminal_type.h"

// term.h defines every capability name as a macro: nothing else belongs in this file.
#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace corvane {

const char* terminalTypeName(const char* terminalType) {
  const char* name = terminalType ? terminalType : std::getenv("TERM");
  if (!name || !*name) throw std::runtime_error("unknown terminal type (none): TERM is not set");
  return name;
}

const char* terminalString(const char* capability) {
  std::string name(capability);  // tigetstr may want a modifiable name
  const char* value = tigetstr(name.data());
  return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

void requireCursorAddressing(const char* name) {
  if (!terminalString("cup")) {
    throw std::runtime_error(std::string("terminal type ") + name +
                             " cannot place the cursor, which the screen needs: run the program in a terminal "
                             "that can (such as xterm), with TERM set to its type");
  }
}

}  // namespace corvane
