// The capture file as the incoming path writes it: received chunks are gathered and
// written at the end of each burst the incoming path takes (64 KB at most), always
// before the screen shows them (the capture sees to that) and before the file closes.
#pragma once
#include <memory>
#include <optional>

#include "platform/failure.h"
#include "platform/files.h"

namespace corvane {

class CaptureFile : public File {
 public:
  explicit CaptureFile(std::unique_ptr<File> file) : file_(std::move(file)) {}

  // Writes what is gathered. A write that failed where nobody could be told (just
  // before drawing) is reported by the next write or flush.
  void flush();
  // flush for the moment before drawing: a failure is kept for the next write or flush.
  void flushQuietly() noexcept;

  Bytes read(std::size_t n) override { return file_->read(n); }
  void write(ByteView bytes) override;
  Bytes readRecord(long number) override { return file_->readRecord(number); }
  void writeRecord(long number, ByteView bytes) override { file_->writeRecord(number, bytes); }
  long recordCount() override { return file_->recordCount(); }
  long size() override { return file_->size(); }
  void close() override;

 private:
  std::unique_ptr<File> file_;
  Bytes waiting_;
  std::optional<Failure> held_;
};

}  // namespace corvane
