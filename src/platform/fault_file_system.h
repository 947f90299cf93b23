// A file system that fails on demand, wrapped around another one: for tests of what the
// program does when the disk is full, write protected, not ready or out of handles.
// Files opened through it refer back to it, so it must outlive them.
#pragma once
#include <optional>

#include "platform/failure.h"
#include "platform/files.h"

namespace corvane {

class FaultFileSystem : public FileSystem {
 public:
  explicit FaultFileSystem(FileSystem& inner) : inner_(inner) {}

  // Writes fail with DiskFull, at once or after `bytesLeft` more bytes (a record counts
  // 128 and needs room for all of it); while no room is left, closing a file that was
  // written to since it was opened fails with DiskFull too (after closing it).
  void setDiskFull(std::optional<long> bytesLeft = std::nullopt);
  // Opening for Output, Append or Records, removing, and writing fail with DiskWriteProtected.
  void setWriteProtected(bool on) { writeProtected_ = on; }
  // Every operation fails with DiskNotReady; changeDirectory and currentDirectory answer
  // 21, the DOS code for a drive that is not ready.
  void setNotReady(bool on) { notReady_ = on; }
  // Opening fails with TooManyFiles.
  void setTooManyFiles(bool on) { tooManyFiles_ = on; }
  // The operation numbered `n` from now on (1 is the next one) fails with `condition`,
  // before it has done anything; a write that fails so writes nothing. Every call
  // counts: open, replaceWhole, remove, exists, list, and each read, write, record
  // operation and close of a file opened here.
  void failOperation(long n, ErrorCondition condition);
  // Operations counted since the file system was made.
  long operations() const { return operations_; }
  void clearFaults();

  std::unique_ptr<File> open(ByteView dosName, OpenMode mode) override;
  // Fails as opening for Output would, and with DiskFull when the bytes do not fit
  // (the room counted as for a write); the file is then untouched. Otherwise the inner
  // file system replaces it.
  void replaceWhole(ByteView dosName, ByteView bytes) override;
  void remove(ByteView dosName) override;
  bool exists(ByteView dosName) override;
  std::vector<Bytes> list(ByteView pattern) override;
  int changeDirectory(ByteView path) override;
  int currentDirectory(ByteView drive, Bytes& answer) override;

 private:
  friend class FaultFile;
  // Counts an operation, failing it when it is the one asked for, then checks readiness.
  void checkReady();
  void checkWritable() const;
  // The part of a write of n bytes that still fits; n when the disk is not full.
  std::size_t room(std::size_t n);
  bool noRoomLeft() const { return diskFull_ && (!bytesLeft_ || *bytesLeft_ == 0); }

  FileSystem& inner_;
  bool diskFull_ = false;
  std::optional<long> bytesLeft_;
  bool writeProtected_ = false;
  bool notReady_ = false;
  bool tooManyFiles_ = false;
  long operations_ = 0;
  std::optional<long> failingOperation_;
  ErrorCondition failingCondition_ = ErrorCondition::DiskNotReady;
};

}  // namespace corvane
