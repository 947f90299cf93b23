// DOS files on Linux: drive prefixes dropped, "\" and "/" both separate, an existing
// file found case-insensitively, 128-byte record files, "*" and "?" patterns.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/bytes.h"

namespace corvane {

inline constexpr std::size_t kRecordSize = 128;

enum class OpenMode {
  Input,    // sequential reading; FileNotFound when missing
  Output,   // created or truncated
  Append,   // created or appended to
  Records,  // 128-byte records by number, read and write; created when missing
};

class File {
 public:
  virtual ~File() = default;
  // Sequential: up to n bytes, empty at the end.
  virtual Bytes read(std::size_t n) = 0;
  virtual void write(ByteView bytes) = 0;
  // Records count from 1. Reading past the last record is InputPastEnd; a short last
  // record reads padded with NULs. Writing pads the record to 128 bytes.
  virtual Bytes readRecord(long number) = 0;
  virtual void writeRecord(long number, ByteView bytes) = 0;
  // Records first, first + 1, ... up to `count` of them, end to end, fewer where the file
  // ends (empty when it ends before `first`); as one read where the file can.
  virtual Bytes readRecords(long first, long count);
  // Records first, first + 1, ... from `bytes`, 128 of them each (the last padded), as
  // one write where the file can.
  virtual void writeRecords(long first, ByteView bytes) {
    std::size_t at = 0;
    do {
      writeRecord(first++, bytes.substr(at, kRecordSize));
      at += kRecordSize;
    } while (at < bytes.size());
  }
  virtual long recordCount() = 0;
  virtual long size() = 0;
  // Flushes and closes; write errors that were held back are reported here.
  virtual void close() = 0;
};

// Failures: FileNotFound, BadFileName, DiskFull, DiskWriteProtected, DiskNotReady,
// InputPastEnd, TooManyFiles.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual std::unique_ptr<File> open(ByteView dosName, OpenMode mode) = 0;
  // The file gets exactly `bytes`, or, when that fails (the Failure is thrown), stays
  // as it was, a file that was not there staying away: never a part of either. For the
  // files the program writes whole (its settings, a key set). A name for anything but
  // a regular file (a directory, a FIFO, a device) is refused with BadFileName.
  virtual void replaceWhole(ByteView dosName, ByteView bytes) = 0;
  virtual void remove(ByteView dosName) = 0;
  virtual bool exists(ByteView dosName) = 0;
  // Names matching the pattern ("B:*.TXT", "\DATA\LETTER?.*"), sorted; FileNotFound when none.
  virtual std::vector<Bytes> list(ByteView pattern) = 0;
  // CHDIR: 0 done, 3 path not found, other codes for other errors.
  virtual int changeDirectory(ByteView path) = 0;
  // GETDIR: 0 and the current directory without drive and leading "\" (home\user);
  // 15 when the drive text does not start with a letter.
  virtual int currentDirectory(ByteView drive, Bytes& answer) = 0;
};

// A file of 128-byte records held whole in memory, each write replacing the whole file
// on disk (FileSystem::replaceWhole): for the small record files of the program's own
// (corvane.dir, corvane.key), which a failure or a crash must never leave half written.
// A write that fails leaves both the file on disk and the records read back as they
// were. Reading needs nothing of the disk; closing writes nothing.
class WholeRecordFile : public File {
 public:
  // The file as `contents` holds it now (empty for a file not yet there).
  WholeRecordFile(FileSystem& files, Bytes dosName, Bytes contents)
      : files_(files), name_(std::move(dosName)), contents_(std::move(contents)) {}

  // Sequential, from a position of its own: read() and write() there.
  Bytes read(std::size_t n) override;
  void write(ByteView bytes) override;
  Bytes readRecord(long number) override;
  void writeRecord(long number, ByteView bytes) override;
  Bytes readRecords(long first, long count) override;
  // One replacement for all of them.
  void writeRecords(long first, ByteView bytes) override;
  long recordCount() override;
  long size() override { return static_cast<long>(contents_.size()); }
  void close() override { closed_ = true; }

  const Bytes& contents() const { return contents_; }

 private:
  void requireOpen() const;
  // The records from `first` on replaced by `bytes` (padded to whole records), on disk
  // and here; nothing is written when the file would not change.
  void replaceRecords(long first, ByteView bytes);

  FileSystem& files_;
  Bytes name_;
  Bytes contents_;
  std::size_t position_ = 0;
  bool closed_ = false;
};

// A file read whole for a WholeRecordFile: its bytes, or none when it is not there
// (FileNotFound). Other failures are thrown, as is a file longer than `limit` (BadFileName:
// it is no file of the program's).
std::optional<Bytes> readIfThere(FileSystem& files, ByteView dosName, std::size_t limit);

}  // namespace corvane
