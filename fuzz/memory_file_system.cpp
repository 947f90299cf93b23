/*
 * Keeps a disk's files in a map from name to bytes, so a fuzz target can run file code without
 * touching the real disk. Each DOS name goes through key() before it reaches the map. open() hands
 * out a handle that refers to the map's own bytes, so a write shows at once in contents() and in
 * other handles on that file. An entry must therefore stay in the map while a handle on it is in
 * use.
 */
#include "memory_file_system.h"

#include <algorithm>

#include "platform/dos_path.h"
#include "platform/failure.h"

namespace corvane::fuzz {
namespace {

// A file that reads and writes the bytes kept in the file system (which outlives it).
class MemoryFile : public File {
 public:
  MemoryFile(Bytes& bytes, OpenMode mode) : bytes_(bytes), mode_(mode) {
    if (mode == OpenMode::Output) bytes_.clear();
    if (mode == OpenMode::Append) position_ = bytes_.size();
  }

  Bytes read(std::size_t n) override {
    require(mode_ == OpenMode::Input, "read");
    // substr throws when its start is past the end, which another handle's truncation could cause;
    // the clamp makes that an empty read.
    Bytes out = bytes_.substr(std::min(position_, bytes_.size()), n);
    position_ += out.size();
    return out;
  }
  void write(ByteView bytes) override {
    require(mode_ == OpenMode::Output || mode_ == OpenMode::Append, "write");
    // Overwrites what lies at the position and grows the file past its end: 4 bytes written at 8
    // of 10 replace 2 and leave 12.
    bytes_.replace(std::min(position_, bytes_.size()), bytes.size(), bytes);
    position_ += bytes.size();
  }
  Bytes readRecord(long number) override {
    require(mode_ == OpenMode::Input || mode_ == OpenMode::Records, "read a record of");
    std::size_t offset = recordOffset(number);
    if (offset >= bytes_.size()) fail(ErrorCondition::InputPastEnd, "no record " + std::to_string(number));
    Bytes out = bytes_.substr(offset, kRecordSize);
    // A short last record is filled with zeros: of 200 bytes, record 2 has 72 and gets 56 more.
    out.resize(kRecordSize, '\0');
    return out;
  }
  void writeRecord(long number, ByteView bytes) override {
    require(mode_ == OpenMode::Output || mode_ == OpenMode::Records, "write a record of");
    if (bytes.size() > kRecordSize) fail(ErrorCondition::IllegalFunctionCall, "record longer than 128 bytes");
    std::size_t offset = recordOffset(number);
    // Skipped records become zeros, and the replace below needs its offset inside the file: record
    // 3 written to an empty file makes 384 bytes.
    if (bytes_.size() < offset + kRecordSize) bytes_.resize(offset + kRecordSize, '\0');
    Bytes record(bytes);
    record.resize(kRecordSize, '\0');
    bytes_.replace(offset, kRecordSize, record);
  }
  long recordCount() override {
    // Rounds up, so a partial last record counts: 129 bytes are 2 records, none are 0.
    return static_cast<long>((bytes_.size() + kRecordSize - 1) / kRecordSize);
  }
  long size() override {
    require(true, "measure");
    return static_cast<long>(bytes_.size());
  }
  void close() override { closed_ = true; }

 private:
  void require(bool allowed, const char* what) const {
    // Tested before the mode, so a closed file gives BadFileNumber whatever was asked of it.
    if (closed_) fail(ErrorCondition::BadFileNumber, std::string(what) + " a closed file");
    if (!allowed) fail(ErrorCondition::BadFileName, std::string(what) + " a file not opened for it");
  }
  static std::size_t recordOffset(long number) {
    // The program's record numbers are small; a huge one is a fault the fuzzer should see
    // as a failure, not as a gigabyte of memory.
    if (number < 1 || number > 65535) fail(ErrorCondition::BadFileName, "record " + std::to_string(number));
    return static_cast<std::size_t>(number - 1) * kRecordSize;
  }

  Bytes& bytes_;
  OpenMode mode_;
  std::size_t position_ = 0;
  bool closed_ = false;
};

}  // namespace

Bytes MemoryFileSystem::key(ByteView dosName) {
  Bytes path(linuxPath(dosName));  // BadFileName as for the real files
  if (hasWildcards(dosName)) fail(ErrorCondition::BadFileName, "wildcards in a file name");
  // Names differing only in the case of ASCII letters share one entry.
  for (char& c : path)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return path;
}

// A missing name gets an empty entry here, so ask exists() first where absence matters.
Bytes& MemoryFileSystem::contents(ByteView dosName) { return files_[key(dosName)]; }

std::unique_ptr<File> MemoryFileSystem::open(ByteView dosName, OpenMode mode) {
  Bytes name = key(dosName);
  auto found = files_.find(name);
  if (found == files_.end()) {
    // Only Input needs the file to be there; the other modes start an empty one.
    if (mode == OpenMode::Input) fail(ErrorCondition::FileNotFound, "no file " + name);
    found = files_.emplace(name, Bytes()).first;
  }
  return std::make_unique<MemoryFile>(found->second, mode);
}

void MemoryFileSystem::replaceWhole(ByteView dosName, ByteView bytes) { files_[key(dosName)] = Bytes(bytes); }

void MemoryFileSystem::remove(ByteView dosName) {
  if (files_.erase(key(dosName)) == 0) fail(ErrorCondition::FileNotFound, "no file to remove");
}

bool MemoryFileSystem::exists(ByteView dosName) { return files_.count(key(dosName)) != 0; }

std::vector<Bytes> MemoryFileSystem::list(ByteView pattern) {
  DosPattern split = splitPattern(pattern);
  std::vector<Bytes> names;
  for (const auto& [name, bytes] : files_)
    if (matchesPattern(split.namePattern.empty() ? Bytes("*.*") : split.namePattern, name)) names.push_back(name);
  // No match is a failure, never an empty list.
  if (names.empty()) fail(ErrorCondition::FileNotFound, "no file matches");
  return names;
}

int MemoryFileSystem::changeDirectory(ByteView) { return 3; }

int MemoryFileSystem::currentDirectory(ByteView drive, Bytes& answer) {
  // The empty test comes first because drive[0] needs a character; on 15 the answer is left as it
  // was.
  if (!drive.empty() && !((drive[0] >= 'A' && drive[0] <= 'Z') || (drive[0] >= 'a' && drive[0] <= 'z'))) return 15;
  answer.clear();
  return 0;
}

}  // namespace corvane::fuzz
