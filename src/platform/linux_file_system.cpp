#include "platform/linux_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/dos_path.h"
#include "platform/failure.h"
#include "platform/working_directory.h"

namespace corvane {
namespace {

[[noreturn]] void failErrno(int e, const std::string& what) {
  fail(fileErrorCondition(e), what + ": " + std::strerror(e));
}

constexpr long kLastRecord = std::numeric_limits<off_t>::max() / static_cast<long>(kRecordSize);

class PosixFile : public File {
 public:
  PosixFile(int fd, OpenMode mode, std::string path) : fd_(fd), mode_(mode), path_(std::move(path)) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Bytes read(std::size_t n) override {
    require(mode_ == OpenMode::Input || mode_ == OpenMode::Records, "read");
    Bytes out(n, '\0');
    std::size_t got = 0;
    while (got < n) {
      ssize_t r = ::read(fd_, out.data() + got, n - got);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) failErrno(errno, "read " + path_);
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    out.resize(got);
    return out;
  }

  void write(ByteView bytes) override {
    require(mode_ != OpenMode::Input, "write");
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t r = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) failErrno(errno, "write " + path_);
      if (r == 0) failErrno(ENOSPC, "write " + path_);
      done += static_cast<std::size_t>(r);
    }
  }

  Bytes readRecord(long number) override {
    Bytes out = readRecords(number, 1);
    if (out.empty()) fail(ErrorCondition::InputPastEnd, path_ + ": no record " + std::to_string(number));
    return out;
  }

  Bytes readRecords(long first, long count) override {
    require(mode_ == OpenMode::Input || mode_ == OpenMode::Records, "read a record of");
    if (count < 1) return {};
    recordOffset(first + count - 1);  // the last one's number is checked too
    const off_t offset = recordOffset(first);
    Bytes out(static_cast<std::size_t>(count) * kRecordSize, '\0');
    std::size_t got = 0;
    while (got < out.size()) {
      ssize_t r = ::pread(fd_, out.data() + got, out.size() - got, offset + static_cast<off_t>(got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) failErrno(errno, "read " + path_);
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    out.resize((got + kRecordSize - 1) / kRecordSize * kRecordSize);  // a short last record padded with NULs
    return out;
  }

  void writeRecord(long number, ByteView bytes) override {
    if (bytes.size() > kRecordSize) fail(ErrorCondition::IllegalFunctionCall, path_ + ": record longer than 128 bytes");
    writeRecords(number, bytes);
  }

  void writeRecords(long first, ByteView bytes) override {
    require(mode_ == OpenMode::Output || mode_ == OpenMode::Records, "write a record of");
    const std::size_t records = std::max<std::size_t>(1, (bytes.size() + kRecordSize - 1) / kRecordSize);
    recordOffset(first + static_cast<long>(records) - 1);  // the last one's number is checked too
    const off_t offset = recordOffset(first);
    Bytes padded(bytes);
    padded.resize(records * kRecordSize, '\0');
    std::size_t done = 0;
    while (done < padded.size()) {
      ssize_t r = ::pwrite(fd_, padded.data() + done, padded.size() - done, offset + static_cast<off_t>(done));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) failErrno(errno, "write " + path_);
      if (r == 0) failErrno(ENOSPC, "write " + path_);
      done += static_cast<std::size_t>(r);
    }
  }

  long recordCount() override {
    long bytes = size();
    return (bytes + static_cast<long>(kRecordSize) - 1) / static_cast<long>(kRecordSize);
  }

  long size() override {
    require(true, "measure");
    struct stat st;
    if (::fstat(fd_, &st) != 0) failErrno(errno, "stat " + path_);
    return static_cast<long>(st.st_size);
  }

  void close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    // After EINTR the descriptor is gone on Linux and nothing is known to be lost.
    if (::close(fd) != 0 && errno != EINTR) failErrno(errno, "close " + path_);
  }

 private:
  void require(bool allowed, const char* what) {
    if (fd_ < 0) fail(ErrorCondition::BadFileNumber, path_ + ": file is closed");
    if (!allowed) fail(ErrorCondition::IllegalFunctionCall, std::string("cannot ") + what + " " + path_ + " in this mode");
  }

  off_t recordOffset(long number) {
    if (number < 1 || number > kLastRecord)
      fail(ErrorCondition::IllegalFunctionCall, path_ + ": bad record number " + std::to_string(number));
    return static_cast<off_t>(number - 1) * static_cast<off_t>(kRecordSize);
  }

  int fd_;
  OpenMode mode_;
  std::string path_;
};

// The Linux path of a name for a file (not a pattern); BadFileName when it is none.
std::string filePath(ByteView dosName) {
  std::string path = linuxPath(dosName);
  if (hasWildcards(dosName)) fail(ErrorCondition::BadFileName, "bad file name \"" + Bytes(dosName) + "\": wildcard");
  return path;
}

[[noreturn]] void refuseKind(const std::string& path, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) failErrno(EISDIR, "open " + path);
  fail(ErrorCondition::BadFileName, "open " + path + ": not a regular file");
}

bool lessIgnoringCase(const Bytes& a, const Bytes& b) {
  Bytes ua = toUpper(a), ub = toUpper(b);
  return ua != ub ? ua < ub : a < b;
}

}  // namespace

std::unique_ptr<File> LinuxFileSystem::open(ByteView dosName, OpenMode mode) {
  std::string path = filePath(dosName);
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Input: {
      std::optional<std::string> existing = findExisting(path);
      if (!existing) fail(ErrorCondition::FileNotFound, "file not found: " + path);
      path = *existing;
      flags |= O_RDONLY;
      break;
    }
    case OpenMode::Output:
      path = pathForWriting(path);
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case OpenMode::Append:
      path = pathForWriting(path);
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      break;
    case OpenMode::Records:
      path = pathForWriting(path);
      flags |= O_RDWR | O_CREAT;
      break;
  }
  // Only regular files: a FIFO would block the open (and a reader), a device such as
  // /dev/zero never ends. Looked at before opening, so an output open truncates nothing
  // else, and again on the descriptor, opened without blocking, in case it changed.
  if (struct stat before; ::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) refuseKind(path, before);
  int fd = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
  if (fd < 0) failErrno(errno, "open " + path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    failErrno(e, "open " + path);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    refuseKind(path, st);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<PosixFile>(fd, mode, path);
}

namespace {

// Closes a descriptor on every way out of a scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The new contents go to a file beside the old one, named after it: ".NAME.new". Only
// the process holding the lock on that file (flock) writes, renames or removes it, so
// two programs saving at once never mix their bytes: the second is refused with EBUSY.
// One left behind by a program that was killed (no lock on it) is removed first.
// Answers the descriptor, locked, of a file that is new and empty, or the errno.
int createLockedTemporary(const std::string& temporary, mode_t mode, Descriptor& out) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      out.reset(fd);
      // Someone who found it in the moment between creating and locking has it now.
      return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : EBUSY;
    }
    if (errno == EINTR) continue;
    if (errno != EEXIST) return errno;
    Descriptor left(::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (left.get() < 0 && errno == ENOENT) continue;  // gone meanwhile: create it again
    if (left.get() < 0) return errno == ELOOP ? EEXIST : errno;  // a link there is not ours
    struct stat held {}, named {};
    if (::fstat(left.get(), &held) != 0) return errno;
    if (!S_ISREG(held.st_mode)) return EEXIST;  // not ours to remove
    if (::flock(left.get(), LOCK_EX | LOCK_NB) != 0) return EBUSY;  // another save under way
    if (::lstat(temporary.c_str(), &named) == 0 && sameFile(held, named) && ::unlink(temporary.c_str()) != 0)
      return errno;
  }
  return EBUSY;
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string temporaryFor(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "." + path + ".new";
  return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".new";
}

}  // namespace

void LinuxFileSystem::replaceWhole(ByteView dosName, ByteView bytes) {
  std::string path = pathForWriting(filePath(dosName));
  const std::string shown = path;  // failures name the file the user knows
  const auto failed = [&](int e) {
    // Another program saving the file at this moment: a passing state, as of a drive.
    if (e == EBUSY) fail(ErrorCondition::DiskNotReady, "write " + shown + ": " + std::strerror(e));
    failErrno(e, "write " + shown);
  };

  // The file a link names is the one replaced, in its own directory; the link stays.
  struct stat old {};
  bool existed = false;
  if (::lstat(path.c_str(), &old) == 0) {
    if (S_ISLNK(old.st_mode)) {
      char* resolved = ::realpath(path.c_str(), nullptr);
      if (!resolved) failed(errno);
      path = resolved;
      ::free(resolved);
      if (::stat(path.c_str(), &old) != 0) failed(errno);
    }
    if (!S_ISREG(old.st_mode)) refuseKind(shown, old);
    // A file the user made read-only stays as it is, as it would for a write in place.
    if (::access(path.c_str(), W_OK) != 0) failed(errno);
    existed = true;
  } else if (errno != ENOENT) {
    failed(errno);
  }

  const std::string temporary = temporaryFor(path);
  Descriptor fd;
  if (const int e = createLockedTemporary(temporary, existed ? (old.st_mode & 07777) : 0666, fd)) failed(e);
  bool named = true;  // the temporary is still there to be removed on failure
  const auto abandon = [&](int e) {
    if (named) ::unlink(temporary.c_str());
    failed(e);
  };
  if (existed) {
    // The old file's permissions (the umask applied at creation) and, where allowed, owner.
    if (::fchmod(fd.get(), old.st_mode & 07777) != 0) abandon(errno);
    if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
      // Only the superuser gives a file away: a user's new copy is the user's own.
    }
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t r = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) abandon(errno);
    if (r == 0) abandon(ENOSPC);
    done += static_cast<std::size_t>(r);
  }
  // On the disk before its name takes the old one's place.
  while (::fsync(fd.get()) != 0) {
    if (errno != EINTR) abandon(errno);
  }
  // Still the file this process created and locked (nobody removes a locked one).
  struct stat held {}, current {};
  if (::fstat(fd.get(), &held) != 0) abandon(errno);
  if (::lstat(temporary.c_str(), &current) != 0 || !sameFile(held, current)) {
    named = false;
    abandon(EBUSY);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) abandon(errno);
  named = false;
  fd.reset();  // the lock goes with it, after the rename
  // The rename itself on the disk: the directory's entry.
  Descriptor directory(::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) {
    while (::fsync(directory.get()) != 0) {
      if (errno == EINTR) continue;
      if (errno != EINVAL && errno != EROFS) failed(errno);  // file systems that cannot, need not
      break;
    }
  }
}

void LinuxFileSystem::remove(ByteView dosName) {
  std::optional<std::string> existing = findExisting(filePath(dosName));
  if (!existing) fail(ErrorCondition::FileNotFound, "file not found: " + Bytes(dosName));
  if (::unlink(existing->c_str()) != 0) failErrno(errno, "remove " + *existing);
}

bool LinuxFileSystem::exists(ByteView dosName) {
  std::optional<std::string> existing;
  try {
    existing = findExisting(filePath(dosName));
  } catch (const Failure&) {
    return false;
  }
  struct stat st;
  return existing && ::stat(existing->c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::vector<Bytes> LinuxFileSystem::list(ByteView pattern) {
  DosPattern parts = splitPattern(pattern);
  std::optional<std::string> directory = parts.directory.empty() ? std::optional<std::string>(".") : findExisting(parts.directory);
  if (parts.namePattern.empty() || !directory) fail(ErrorCondition::FileNotFound, "no files match " + Bytes(pattern));
  DIR* dir = ::opendir(directory->c_str());
  if (!dir) failErrno(errno, "list " + *directory);
  std::vector<Bytes> names;
  while (dirent* entry = ::readdir(dir)) {
    Bytes name = entry->d_name;
    if (name.empty() || name[0] == '.' || !matchesPattern(parts.namePattern, name)) continue;
    struct stat st;
    if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  ::closedir(dir);
  if (names.empty()) fail(ErrorCondition::FileNotFound, "no files match " + Bytes(pattern));
  std::sort(names.begin(), names.end(), lessIgnoringCase);
  return names;
}

int LinuxFileSystem::changeDirectory(ByteView path) {
  std::string target;
  try {
    target = linuxPath(path);
  } catch (const Failure&) {
    return 3;
  }
  target = findExisting(target).value_or(target);
  if (::chdir(target.c_str()) == 0) return 0;
  switch (errno) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EACCES:
    case EPERM:
      return 5;
    case EIO:
      return 21;
    default:
      return 31;
  }
}

int LinuxFileSystem::currentDirectory(ByteView drive, Bytes& answer) {
  if (drive.empty() || !((drive[0] >= 'A' && drive[0] <= 'Z') || (drive[0] >= 'a' && drive[0] <= 'z'))) return 15;
  std::string path;
  if (const int error = workingDirectory(path)) return error == ENOENT ? 3 : 31;
  answer = dosDirectoryText(path.c_str());
  return 0;
}

}  // namespace corvane
