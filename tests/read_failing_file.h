// A file for tests of failing reads: it passes everything on to the file it wraps,
// but every sequential read fails with the given condition.
#pragma once
#include <memory>
#include <utility>

#include "platform/failure.h"
#include "platform/files.h"

namespace corvane {

class ReadFailingFile : public File {
 public:
  ReadFailingFile(std::unique_ptr<File> inner, ErrorCondition condition)
      : inner_(std::move(inner)), condition_(condition) {}

  Bytes read(std::size_t) override { fail(condition_, "read fails (test)"); }
  void write(ByteView bytes) override { inner_->write(bytes); }
  Bytes readRecord(long number) override { return inner_->readRecord(number); }
  void writeRecord(long number, ByteView bytes) override { inner_->writeRecord(number, bytes); }
  long recordCount() override { return inner_->recordCount(); }
  long size() override { return inner_->size(); }
  void close() override { inner_->close(); }

 private:
  std::unique_ptr<File> inner_;
  ErrorCondition condition_;
};

}  // namespace corvane
