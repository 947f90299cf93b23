// Where a protocol puts the files it receives and takes the files it sends: blocks of
// any size, and names where the protocol carries them. The record-file forms work on a
// file slot of the session (the capture slot, the transmit slot) as it stands at each
// use, so a slot re-opened meanwhile is the one used.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>

#include "platform/bytes.h"
#include "platform/files.h"

namespace corvane {

class FileSink {
 public:
  // A file begins: the name the sender gave (empty: none) and its size when told.
  virtual void begin(ByteView name, std::optional<long> size) = 0;
  // The next block of the file, in order.
  virtual void write(ByteView block) = 0;
  virtual void end() = 0;

 protected:
  ~FileSink() = default;
};

class FileSource {
 public:
  virtual long size() = 0;
  // `n` bytes from `offset` (within the file); NULs past its end.
  virtual Bytes read(long offset, std::size_t n) = 0;

 protected:
  ~FileSource() = default;
};

// Blocks written one after the other as 128-byte records from record 1, into the file
// the command opened (a block that ends inside a record fills it with NULs). The name
// and size are not needed: the command named the file.
class RecordFileSink final : public FileSink {
 public:
  explicit RecordFileSink(std::unique_ptr<File>& slot) : slot_(slot) {}
  void begin(ByteView, std::optional<long>) override {}
  void write(ByteView block) override;
  void end() override {}

 private:
  std::unique_ptr<File>& slot_;
  long next_ = 1;
};

class RecordFileSource final : public FileSource {
 public:
  explicit RecordFileSource(std::unique_ptr<File>& slot) : slot_(slot) {}
  long size() override { return slot_->size(); }
  Bytes read(long offset, std::size_t n) override;

 private:
  std::unique_ptr<File>& slot_;
};

}  // namespace corvane
