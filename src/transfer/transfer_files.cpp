/*
 * Maps a protocol's blocks and byte offsets onto numbered records in a session's file slot; writes
 * advance through next_, while reads can start at any offset.
 */
#include "transfer/transfer_files.h"

#include <algorithm>

namespace corvane {

namespace {
constexpr long kRecord = static_cast<long>(kRecordSize);
long recordsFor(std::size_t bytes) { return static_cast<long>((bytes + kRecordSize - 1) / kRecordSize); }
}  // namespace

void RecordFileSink::write(ByteView block) {
  // A 1024-byte block takes eight records, moving next_ from 1 to 9; an empty block still takes
  // one.
  const long records = std::max(1L, recordsFor(block.size()));
  if (records == 1) {
    slot_->writeRecord(next_, block);
  } else {
    slot_->writeRecords(next_, block);
  }
  next_ += records;
}

std::optional<FileFacts> RecordFileSource::next() {
  if (given_) return std::nullopt;
  given_ = true;
  return FileFacts{.name = {}, .size = slot_->size(), .modified = {}, .mode = {}};
}

Bytes RecordFileSource::read(long offset, std::size_t n) {
  // Records count from 1: offset 1000 with n 100 starts 104 bytes into record 8 and needs two
  // records.
  const long first = offset / kRecord + 1;
  const auto skip = static_cast<std::size_t>(offset % kRecord);
  const long records = recordsFor(skip + n);
  Bytes bytes = records == 1 ? slot_->readRecord(first) : slot_->readRecords(first, records);
  bytes.resize(skip + n, '\0');
  return bytes.substr(skip);
}

}  // namespace corvane
