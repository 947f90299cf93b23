/*
 * Asks getcwd for the path, doubling a 256-byte buffer while it reports ERANGE; on another error
 * path is left unchanged.
 */
#include "platform/working_directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvane {

int workingDirectory(std::string& path) {
  std::string buffer(256, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return errno;
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  path = buffer;
  return 0;
}

}  // namespace corvane
