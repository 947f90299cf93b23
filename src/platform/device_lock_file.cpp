#include "platform/device_lock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/device_in_use.h"

namespace corvane {

namespace {

// A lock file with no process id in it may be one another program has just made and
// not yet written: such a file counts as held for this long, then as stale.
constexpr std::time_t kUnwrittenGrace = 2;

// Another program's lock is taken over only a few times in a row (a race with a
// program that takes and drops it as fast); then the lock file is left out.
constexpr int kAttempts = 4;

std::optional<std::string> readSmallFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  char buffer[128];
  std::string contents;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || contents.size() > 1024) break;
    contents.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return contents;
}

bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool recentlyMade(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && std::time(nullptr) - st.st_mtime < kUnwrittenGrace;
}

// The process a lock names holds the device: it runs and has the device open. A
// lock file is made before the device is opened, so a new one counts as held while
// its process runs; so does one whose process's descriptors cannot be looked at. A
// running process without the device open got the number of one that has ended.
bool holds(pid_t owner, const std::string& device, const std::string& lockPath) {
  if (!processRuns(owner)) return false;
  if (recentlyMade(lockPath)) return true;
  return processHasOpen(owner, device).value_or(true);
}

}  // namespace

std::string lockFileName(const std::string& realPath) {
  static const std::string kDev = "/dev/";
  std::string name;
  if (realPath.rfind(kDev, 0) == 0 && realPath.size() > kDev.size()) {
    name = realPath.substr(kDev.size());
    for (char& c : name)
      if (c == '/') c = '_';
  } else {
    const std::size_t slash = realPath.find_last_of('/');
    name = slash == std::string::npos ? realPath : realPath.substr(slash + 1);
  }
  return "LCK.." + name;
}

std::string lockFileText(pid_t pid) {
  char text[32];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  return text;
}

std::optional<pid_t> lockFilePid(std::string_view contents) {
  std::size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (i < contents.size() && blank(contents[i])) ++i;
  const std::size_t digits = i;
  long long value = 0;
  while (i < contents.size() && contents[i] >= '0' && contents[i] <= '9' && i - digits < 10)
    value = value * 10 + (contents[i++] - '0');
  const bool decimal = i > digits;
  while (i < contents.size() && blank(contents[i])) ++i;
  if (decimal && i == contents.size()) {
    if (value > 0 && value <= INT_MAX) return static_cast<pid_t>(value);
    return std::nullopt;
  }
  // The binary form has the high bytes of a process id: zeros, never all text.
  const bool text = std::all_of(contents.begin(), contents.end(), [&](char c) { return c >= ' ' || blank(c); });
  if (contents.size() == sizeof(std::int32_t) && !text) {
    std::int32_t binary = 0;
    std::memcpy(&binary, contents.data(), sizeof binary);
    if (binary > 0) return static_cast<pid_t>(binary);
  }
  return std::nullopt;
}

void DeviceLockFile::take(const std::string& device) {
  release();
  char real[PATH_MAX];
  if (!::realpath(device.c_str(), real)) return;
  const std::string path = directory_ + "/" + lockFileName(real);
  const std::string text = lockFileText(::getpid());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // Readable by every program that looks, whatever the umask.
      ::fchmod(fd, 0644);
      const bool written = writeAll(fd, text);
      ::close(fd);
      if (!written) {
        // A full disk: a lock nobody can read is worse than none.
        ::unlink(path.c_str());
        return;
      }
      held_ = path;
      return;
    }
    // No directory, or one this process may not write: no lock file, quietly.
    if (errno != EEXIST) return;
    const std::optional<std::string> contents = readSmallFile(path);
    if (!contents) {
      if (errno == ENOENT) continue;  // removed meanwhile: try again
      return;                         // there, but not to be read: leave it alone
    }
    const std::optional<pid_t> owner = lockFilePid(*contents);
    // This process's own counts as held too: another line of it has the device.
    if (owner && holds(*owner, real, path)) throw DeviceInUse(device, owner);
    if (!owner && recentlyMade(path)) throw DeviceInUse(device, std::nullopt);
    // Stale: its process has gone (or it never named one, or the number is another's now).
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return;
  }
}

void DeviceLockFile::release() {
  if (held_.empty()) return;
  const std::string path = std::move(held_);
  held_.clear();
  // Another program that took the lock as stale meanwhile keeps it.
  const std::optional<std::string> contents = readSmallFile(path);
  if (contents && lockFilePid(*contents) == ::getpid()) ::unlink(path.c_str());
}

}  // namespace corvane
