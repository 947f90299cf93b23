#include "platform/device_in_use.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace corvane {

std::string processName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (!comm || !std::getline(comm, name)) return {};
  return name;
}

bool processRuns(pid_t pid) {
  if (pid <= 0 || (::kill(pid, 0) != 0 && errno != EPERM)) return false;
  // Ended but not yet reaped ("Z" after the name in /proc/PID/stat): it holds nothing.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t name = all.rfind(')');
  return name == std::string::npos || all.compare(name, 3, ") Z") != 0;
}

std::optional<bool> processHasOpen(pid_t pid, const std::string& path) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return std::nullopt;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(fds.c_str());
  if (!dir) return std::nullopt;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    struct stat st {};
    // The same node, made at the same time: a pseudo-terminal freed while a process
    // still holds it has the number and the inode number of the next one made.
    if (::stat((fds + "/" + entry->d_name).c_str(), &st) == 0 && st.st_dev == file.st_dev &&
        st.st_ino == file.st_ino && st.st_ctim.tv_sec == file.st_ctim.tv_sec &&
        st.st_ctim.tv_nsec == file.st_ctim.tv_nsec) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

std::optional<pid_t> flockHolder(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // "1: FLOCK  ADVISORY  WRITE 10883 00:19:21 0 EOF": the holder, then the file system's
  // major and minor (hex) and the inode (decimal). A waiter's line has "->" after the
  // number and holds nothing.
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, file;
    fields >> number >> kind;
    if (kind == "->" || kind != "FLOCK") continue;
    fields >> mode >> access >> pid >> file;
    if (file != id) continue;
    try {
      const long value = std::stol(pid);
      if (value > 0) return static_cast<pid_t>(value);
    } catch (const std::exception&) {
    }
  }
  return std::nullopt;
}

std::string inUseText(const std::string& device, std::optional<pid_t> holder) {
  if (!holder) return device + " is in use by another program";
  std::string text = device + " is in use by process " + std::to_string(*holder);
  const std::string name = processName(*holder);
  if (!name.empty()) text += " (" + name + ")";
  return text;
}

}  // namespace corvane
