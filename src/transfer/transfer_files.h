// Where a protocol puts the files it receives and takes the files it sends: blocks of
// any size, and names where the protocol carries them. The record-file forms work on a
// file slot of the session (the capture slot, the transmit slot) as it stands at each
// use, so a slot re-opened meanwhile is the one used.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/bytes.h"
#include "platform/files.h"

namespace corvane {

// What a protocol tells of a file, as far as it carries it: the name as the sender gave
// it (empty: none), its length, its modification time (seconds since 1970) and its
// permission bits.
struct FileFacts {
  Bytes name;
  std::optional<long> size;
  std::optional<std::int64_t> modified;
  std::optional<unsigned> mode;
};

class FileSink {
 public:
  // A file begins; `resume`: the sender asks that a shorter file already there be
  // continued. The offset the data goes on from (0: from the start), none when the
  // file is refused (it is skipped).
  virtual std::optional<long> begin(const FileFacts& facts, bool resume) = 0;
  // The next block of the file, in order.
  virtual void write(ByteView block) = 0;
  // The file is whole.
  virtual void end() = 0;
  // The file was cut off: what came is kept.
  virtual void abandon() = 0;

 protected:
  ~FileSink() = default;
};

class FileSource {
 public:
  // The next file to send (the first at the first call); none: nothing more to send.
  virtual std::optional<FileFacts> next() = 0;
  // `n` bytes of the current file from `offset`; NULs past its end.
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
  std::optional<long> begin(const FileFacts&, bool) override { return 0; }
  void write(ByteView block) override;
  void end() override {}
  void abandon() override {}

 private:
  std::unique_ptr<File>& slot_;
  long next_ = 1;
};

class RecordFileSource final : public FileSource {
 public:
  explicit RecordFileSource(std::unique_ptr<File>& slot) : slot_(slot) {}
  // The one file, once, with its size only.
  std::optional<FileFacts> next() override;
  Bytes read(long offset, std::size_t n) override;

 private:
  std::unique_ptr<File>& slot_;
  bool given_ = false;
};

}  // namespace corvane
