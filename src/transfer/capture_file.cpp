#include "transfer/capture_file.h"

namespace corvane {

namespace {
constexpr std::size_t kWriteAt = 64 * 1024;  // bounds what is held; drawing flushes sooner
}  // namespace

void CaptureFile::flush() {
  if (held_) {
    const Failure failure = *held_;
    held_.reset();
    throw failure;
  }
  if (waiting_.empty()) return;
  // What a failed write did not take is given up: part of it may be on disk already.
  try {
    file_->write(waiting_);
  } catch (...) {
    waiting_.clear();
    throw;
  }
  waiting_.clear();  // the room stays for the next burst
}

void CaptureFile::flushQuietly() noexcept {
  try {
    flush();
  } catch (const Failure& failure) {
    held_ = failure;
  } catch (...) {
  }
}

void CaptureFile::write(ByteView bytes) {
  waiting_.append(bytes);
  if (waiting_.size() >= kWriteAt || held_) flush();
}

void CaptureFile::close() {
  held_.reset();
  try {
    flush();
  } catch (const Failure&) {
    file_->close();
    throw;
  }
  file_->close();
}

}  // namespace corvane
