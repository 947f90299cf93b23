#include "platform/linux_file_system.h"

#include <dirent.h>
#include <fcntl.h>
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
