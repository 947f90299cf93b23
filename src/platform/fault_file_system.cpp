/*
 * Passes operations on to another file system after checks that can make them fail on request.
 * Files opened here are wrapped in a FaultFile that refers back to the FaultFileSystem, so they
 * share its faults, operation count and remaining room, and a fault set later also reaches files
 * already open. A write is counted first, then checked for readiness, protection and room, before
 * the inner file sees it.
 */
#include "platform/fault_file_system.h"

#include <algorithm>

#include "platform/failure.h"

namespace corvane {

class FaultFile : public File {
 public:
  FaultFile(FaultFileSystem& faults, std::unique_ptr<File> inner) : faults_(faults), inner_(std::move(inner)) {}

  Bytes read(std::size_t n) override {
    faults_.checkReady();
    return inner_->read(n);
  }
  void write(ByteView bytes) override {
    startWrite();
    // With 10 bytes left, a write of 15 passes on the first 10 and then fails.
    std::size_t fits = faults_.room(bytes.size());
    if (fits > 0) inner_->write(bytes.substr(0, fits));
    if (fits < bytes.size()) fail(ErrorCondition::DiskFull, "disk full (fault)");
  }
  Bytes readRecord(long number) override {
    faults_.checkReady();
    return inner_->readRecord(number);
  }
  void writeRecord(long number, ByteView bytes) override {
    startWrite();
    if (faults_.room(kRecordSize) < kRecordSize) fail(ErrorCondition::DiskFull, "disk full (fault)");
    inner_->writeRecord(number, bytes);
  }
  long recordCount() override {
    faults_.checkReady();
    return inner_->recordCount();
  }
  long size() override {
    faults_.checkReady();
    return inner_->size();
  }
  void close() override {
    try {
      faults_.checkReady();
    } catch (const Failure&) {
      inner_->close();  // closed all the same, as a real file is
      throw;
    }
    inner_->close();
    if (written_ && faults_.noRoomLeft()) fail(ErrorCondition::DiskFull, "disk full at close (fault)");
  }

 private:
  void startWrite() {
    faults_.checkReady();
    faults_.checkWritable();
    // Set only after both checks pass, so a write refused by them does not make close report a
    // full disk.
    written_ = true;
  }

  FaultFileSystem& faults_;
  std::unique_ptr<File> inner_;
  bool written_ = false;
};

void FaultFileSystem::setDiskFull(std::optional<long> bytesLeft) {
  diskFull_ = true;
  bytesLeft_ = bytesLeft;
}

void FaultFileSystem::failOperation(long n, ErrorCondition condition) {
  // checkReady raises the count before comparing, so after 5 operations n = 1 gives 6, the very
  // next one.
  failingOperation_ = operations_ + n;
  failingCondition_ = condition;
}

void FaultFileSystem::clearFaults() {
  diskFull_ = writeProtected_ = notReady_ = tooManyFiles_ = false;
  bytesLeft_.reset();
  failingOperation_.reset();
}

void FaultFileSystem::checkReady() {
  // An empty failingOperation_ equals no count. A number that has failed stays set, but the count
  // has moved past it, so it fails only once.
  if (++operations_ == failingOperation_) fail(failingCondition_, "operation " + std::to_string(operations_) + " fails (fault)");
  if (notReady_) fail(ErrorCondition::DiskNotReady, "disk not ready (fault)");
}

void FaultFileSystem::checkWritable() const {
  if (writeProtected_) fail(ErrorCondition::DiskWriteProtected, "disk write protected (fault)");
}

std::size_t FaultFileSystem::room(std::size_t n) {
  if (!diskFull_) return n;
  if (!bytesLeft_) return 0;
  std::size_t fits = std::min(n, static_cast<std::size_t>(*bytesLeft_));
  *bytesLeft_ -= static_cast<long>(fits);
  return fits;
}

std::unique_ptr<File> FaultFileSystem::open(ByteView dosName, OpenMode mode) {
  checkReady();
  if (tooManyFiles_) fail(ErrorCondition::TooManyFiles, "too many files (fault)");
  if (mode != OpenMode::Input) checkWritable();
  return std::make_unique<FaultFile>(*this, inner_.open(dosName, mode));
}

void FaultFileSystem::replaceWhole(ByteView dosName, ByteView bytes) {
  checkReady();
  if (tooManyFiles_) fail(ErrorCondition::TooManyFiles, "too many files (fault)");
  checkWritable();
  // The whole size is checked before the inner call, and a refusal here takes nothing from the
  // room.
  if (diskFull_ && (!bytesLeft_ || *bytesLeft_ < static_cast<long>(bytes.size())))
    fail(ErrorCondition::DiskFull, "write " + Bytes(dosName) + ": disk full (fault)");
  inner_.replaceWhole(dosName, bytes);
  // bytesLeft_ has a value here, as the check above fails without one. A replacement that throws
  // in the inner file system uses up no room.
  if (diskFull_) *bytesLeft_ -= static_cast<long>(bytes.size());
}

void FaultFileSystem::remove(ByteView dosName) {
  checkReady();
  checkWritable();
  inner_.remove(dosName);
}

bool FaultFileSystem::exists(ByteView dosName) {
  checkReady();
  return inner_.exists(dosName);
}

std::vector<Bytes> FaultFileSystem::list(ByteView pattern) {
  checkReady();
  return inner_.list(pattern);
}

// Answers with a code instead of throwing, and does not add to the operation count.
int FaultFileSystem::changeDirectory(ByteView path) { return notReady_ ? 21 : inner_.changeDirectory(path); }

int FaultFileSystem::currentDirectory(ByteView drive, Bytes& answer) {
  return notReady_ ? 21 : inner_.currentDirectory(drive, answer);
}

}  // namespace corvane
