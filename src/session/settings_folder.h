// Where the program's own settings files live (corvane.def, corvane.dir, corvane.key and
// the copies kept beside them): the one place every command takes their names from.
// Files the user names (captures, received files, screen dumps, key sets, printer
// files) are not settings files: they go where the user says, relative to the
// working directory.
#pragma once
#include <string>

#include "platform/bytes.h"

namespace corvane {

struct SettingsFolder {
  // Empty: the working directory, the names relative to it (so they follow Alt-G, as
  // they always have). Otherwise an absolute folder ending in "/".
  Bytes prefix;
  // A folder still to be made, when a device is given on the command line: made once
  // that device has opened, so that a device that does not open leaves no trace.
  std::string toMake;

  // The name to open settings file `name` ("corvane.def") by.
  Bytes file(ByteView name) const { return prefix + Bytes(name); }
};

}  // namespace corvane
