/*
 * Turns the DOS names given for a batch transfer into Linux paths, and moves the files' bytes
 * between disk and protocol. A receive checks its directory with batchDirectory, then a
 * BatchFileSink takes begin, any number of writes, and end or abandon for each file. A send gets
 * its list from batchFiles, and a BatchFileSource opens one path with each next and serves reads
 * from it. Both classes hold at most one open file, with fd_ at -1 meaning none, and report disk
 * errors as a Failure.
 */
#include "transfer/batch_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos_path.h"
#include "platform/failure.h"

namespace corvane {

namespace {

[[noreturn]] void failFile(int error, const std::string& what) { fail(fileErrorCondition(error), what, error); }

// The text after a drive ("A:", "B:") of a DOS name.
ByteView afterDrive(ByteView dosName) {
  if (dosName.size() >= 2 && dosName[1] == ':') return dosName.substr(2);
  return dosName;
}

std::string joined(const std::string& directory, ByteView name) {
  if (directory.empty() || directory == ".") return std::string(name);
  if (directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

}  // namespace

// The test for "." and ".." comes after the control bytes are gone, because removing them can
// produce such a name: a dot, a 0x01 and a dot become "..". Bytes from 0x80 up are kept.
Bytes safeFileName(ByteView sent) {
  const std::size_t slash = sent.find_last_of("/\\");
  if (slash != ByteView::npos) sent = sent.substr(slash + 1);
  Bytes name;
  for (const char c : sent)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) name += c;
  if (name.empty() || name == "." || name == "..") return "received";
  return name;
}

std::string batchDirectory(ByteView dosName) {
  const ByteView path = afterDrive(dosName);
  std::string directory = ".";
  // Nothing but blanks after the drive, as in "A:", skips the search and leaves ".".
  if (path.find_first_not_of(' ') != ByteView::npos) {
    const std::optional<std::string> found = findExisting(linuxPath(dosName));
    struct stat st {};
    if (!found || ::stat(found->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      fail(ErrorCondition::FileNotFound, "no directory " + Bytes(dosName));
    directory = *found;
  }
  // Said at the prompt, before the sender is asked to start, not at the first file.
  if (::access(directory.c_str(), W_OK | X_OK) != 0) {
    // Copied at once, since building the message may change errno.
    const int error = errno;
    fail(fileErrorCondition(error), "write into " + directory + ": " + std::strerror(error), error);
  }
  return directory;
}

std::vector<std::string> batchFiles(FileSystem& files, ByteView dosName) {
  if (hasWildcards(dosName)) {
    const DosPattern parts = splitPattern(dosName);
    // The listing gives bare names, so the directory is put in front again, in the spelling found
    // on disk where there is one.
    const std::string directory =
        parts.directory.empty() ? std::string(".") : findExisting(parts.directory).value_or(parts.directory);
    std::vector<std::string> paths;
    for (const Bytes& name : files.list(dosName)) paths.push_back(joined(directory, name));
    return paths;
  }
  const std::optional<std::string> found = findExisting(linuxPath(dosName));
  struct stat st {};
  if (!found || ::stat(found->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    fail(ErrorCondition::FileNotFound, "no file " + Bytes(dosName));
  return {*found};
}

// The directory stays open for the sink's whole life, and files are looked up and created relative
// to it, so they land in the same directory even if its path is renamed meanwhile.
BatchFileSink::BatchFileSink(std::string directory, std::function<void(ByteView)> say)
    : directory_(std::move(directory)), say_(std::move(say)) {
  directoryFd_ = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directoryFd_ < 0) failFile(errno, "open " + directory_);
}

BatchFileSink::~BatchFileSink() {
  closeFile();
  if (directoryFd_ >= 0) ::close(directoryFd_);
}

void BatchFileSink::closeFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Returns the offset from which the sender should go on, or nothing when the file is to be
// skipped. With 5000 bytes here and 8000 announced, a resume returns 5000; with 8000 here it
// skips. When no size was sent, a resume continues whatever length is there. A symbolic link is
// not followed and counts as a name already taken.
std::optional<long> BatchFileSink::begin(const FileFacts& facts, bool resume) {
  closeFile();
  size_ = facts.size;
  modified_ = facts.modified;
  const Bytes wanted = safeFileName(facts.name);
  localName_ = wanted;
  // Made only where nothing is: never through a link, never over a file.
  constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  struct stat st {};
  const bool there = ::fstatat(directoryFd_, wanted.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (there && resume && S_ISREG(st.st_mode)) {
    const long have = static_cast<long>(st.st_size);
    if (facts.size && have >= *facts.size) {
      say_("***" + wanted + " is already here: skipped");
      return std::nullopt;
    }
    fd_ = ::openat(directoryFd_, wanted.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) failFile(errno, "open " + wanted);
    // Counts the bytes already here, because write measures the announced size against the whole
    // file.
    written_ = have;
    say_("***" + wanted + " continued from byte " + std::to_string(have));
    return have;
  }
  if (there) {
    // O_EXCL makes the check and the creation one step, so a name taken in the meantime only moves
    // on to the next number. Any other error ends the search, which would otherwise never finish.
    for (int n = 1;; ++n) {
      localName_ = wanted + "." + std::to_string(n);
      fd_ = ::openat(directoryFd_, localName_.c_str(), kCreate, 0644);
      if (fd_ >= 0) break;
      if (errno != EEXIST) failFile(errno, "create " + localName_);
    }
    say_("***" + wanted + " exists: received as " + localName_);
  } else {
    fd_ = ::openat(directoryFd_, wanted.c_str(), kCreate, 0644);
    if (fd_ < 0) failFile(errno, "create " + wanted);
  }
  written_ = 0;
  return 0;
}

void BatchFileSink::write(ByteView block) {
  if (fd_ < 0) return;
  // Cuts off padding after the announced size: with 1000 announced and 896 written, a block of 128
  // gives 104 bytes and later blocks give none.
  if (size_) block = block.substr(0, static_cast<std::size_t>(std::max(0L, *size_ - written_)));
  while (!block.empty()) {
    const ssize_t n = ::write(fd_, block.data(), block.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      failFile(errno, "write " + localName_);
    }
    block.remove_prefix(static_cast<std::size_t>(n));
    written_ += n;
  }
}

void BatchFileSink::end() {
  if (fd_ < 0) return;
  // Set after the last write, which would itself change the time. The access time is left alone,
  // and a failure here does not fail the transfer.
  if (modified_) {
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(*modified_), 0}};
    ::futimens(fd_, times);
  }
  const int fd = fd_;
  // Cleared before the close, so that a failing close is not repeated on the same number by the
  // destructor.
  fd_ = -1;
  if (::close(fd) != 0) failFile(errno, "close " + localName_);
}

void BatchFileSink::abandon() {
  if (fd_ < 0) return;
  closeFile();
  say_("***" + localName_ + " kept incomplete: " + std::to_string(written_) + " bytes");
}

BatchFileSource::~BatchFileSource() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<FileFacts> BatchFileSource::next() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (nextIndex_ >= paths_.size()) return std::nullopt;
  // The index moves on before the open, so after a failure the next call goes to the following
  // file.
  const std::string& path = paths_[nextIndex_++];
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) failFile(errno, "open " + path);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) failFile(errno, "stat " + path);
  const std::size_t slash = path.rfind('/');
  return FileFacts{.name = slash == std::string::npos ? path : path.substr(slash + 1),
                   .size = static_cast<long>(st.st_size),
                   .modified = static_cast<std::int64_t>(st.st_mtim.tv_sec),
                   .mode = static_cast<unsigned>(st.st_mode)};
}

// pread takes its own offset and leaves no file position behind, so a protocol may go back to an
// earlier block at will. The loop gathers short reads.
Bytes BatchFileSource::read(long offset, std::size_t n) {
  Bytes bytes(n, '\0');
  std::size_t got = 0;
  while (fd_ >= 0 && got < n) {
    const ssize_t r = ::pread(fd_, bytes.data() + got, n - got, offset + static_cast<off_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      failFile(errno, "read");
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return bytes;
}

}  // namespace corvane
