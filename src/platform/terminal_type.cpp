#include "platform/terminal_type.h"

// term.h defines every capability name as a macro: nothing else belongs in this file.
#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace corvane {

void requireUsableTerminal(std::FILE* out, const char* terminalType) {
  const char* name = terminalType ? terminalType : std::getenv("TERM");
  if (!name || !*name) throw std::runtime_error("unknown terminal type (none): TERM is not set");
  // setupterm only reads the description (and asks the size with an ioctl). Its error
  // pointer keeps it from printing a message of its own.
  int error = 0;
  if (setupterm(name, fileno(out), &error) != OK) throw std::runtime_error(std::string("unknown terminal type ") + name);
  char capability[] = "cup";
  const char* address = tigetstr(capability);
  const bool addressable = address && address != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  if (!addressable) {
    throw std::runtime_error(std::string("terminal type ") + name +
                             " cannot place the cursor, which the screen needs: run the program in a terminal "
                             "that can (such as xterm), with TERM set to its type");
  }
}

}  // namespace corvane
