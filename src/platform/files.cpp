/*
 * Reads and writes numbered 128-byte records, with the whole file held in memory. Each write
 * builds the new bytes on a copy, sends them to disk through replaceWhole(), and only then makes
 * them contents_, so a failure on the way leaves memory as it was. Sequential access uses
 * position_, which the record calls neither read nor move. readIfThere() fetches the bytes from
 * which such a file can be built.
 */
#include "platform/files.h"

#include <algorithm>

#include "platform/failure.h"

namespace corvane {

Bytes File::readRecords(long first, long count) {
  Bytes out;
  for (long n = first; n < first + count; ++n) {
    try {
      out += readRecord(n);
    } catch (const Failure& failure) {
      // The end of the file ends the loop and keeps what was read; other failures drop the records
      // gathered so far and reach the caller.
      if (failure.condition() != ErrorCondition::InputPastEnd) throw;
      break;
    }
  }
  return out;
}

namespace {

// Far beyond any record file of the program's; keeps the offsets in range.
constexpr long kLastWholeRecord = 1L << 20;

std::size_t recordOffset(const Bytes& name, long number) {
  if (number < 1 || number > kLastWholeRecord)
    fail(ErrorCondition::IllegalFunctionCall, name + ": bad record number " + std::to_string(number));
  // Records count from 1: record 1 starts at 0, record 3 at 256.
  return static_cast<std::size_t>(number - 1) * kRecordSize;
}

}  // namespace

void WholeRecordFile::requireOpen() const {
  if (closed_) fail(ErrorCondition::BadFileNumber, name_ + ": file is closed");
}

Bytes WholeRecordFile::read(std::size_t n) {
  requireOpen();
  const std::size_t from = std::min(position_, contents_.size());
  Bytes out = contents_.substr(from, n);
  position_ = from + out.size();
  return out;
}

void WholeRecordFile::write(ByteView bytes) {
  requireOpen();
  Bytes next = contents_;
  if (next.size() < position_) next.resize(position_, '\0');
  // replace() clamps the old range at the end, so a write there extends the file: 5 bytes at
  // position 10 of 12 leave 15.
  next.replace(position_, bytes.size(), bytes);
  if (next != contents_) files_.replaceWhole(name_, next);
  contents_ = std::move(next);
  position_ += bytes.size();
}

Bytes WholeRecordFile::readRecord(long number) {
  Bytes out = readRecords(number, 1);
  if (out.empty()) fail(ErrorCondition::InputPastEnd, name_ + ": no record " + std::to_string(number));
  return out;
}

Bytes WholeRecordFile::readRecords(long first, long count) {
  requireOpen();
  if (count < 1) return {};
  // Called for its range check of the last record; the offset is not needed.
  recordOffset(name_, first + count - 1);
  const std::size_t from = recordOffset(name_, first);
  if (from >= contents_.size()) return {};
  Bytes out = contents_.substr(from, static_cast<std::size_t>(count) * kRecordSize);
  // 300 bytes become (300 + 127) / 128 = 3 records, 384 bytes.
  out.resize((out.size() + kRecordSize - 1) / kRecordSize * kRecordSize, '\0');  // a short last record
  return out;
}

void WholeRecordFile::writeRecord(long number, ByteView bytes) {
  if (bytes.size() > kRecordSize) fail(ErrorCondition::IllegalFunctionCall, name_ + ": record longer than 128 bytes");
  replaceRecords(number, bytes);
}

void WholeRecordFile::writeRecords(long first, ByteView bytes) { replaceRecords(first, bytes); }

void WholeRecordFile::replaceRecords(long first, ByteView bytes) {
  requireOpen();
  // At least one record, so empty `bytes` still writes a record of NULs; 129 bytes take two.
  const std::size_t records = std::max<std::size_t>(1, (bytes.size() + kRecordSize - 1) / kRecordSize);
  recordOffset(name_, first + static_cast<long>(records) - 1);
  const std::size_t from = recordOffset(name_, first);
  Bytes padded(bytes);
  padded.resize(records * kRecordSize, '\0');
  Bytes next = contents_;
  if (next.size() < from) next.resize(from, '\0');
  next.replace(from, padded.size(), padded);
  if (next != contents_) files_.replaceWhole(name_, next);
  contents_ = std::move(next);
}

long WholeRecordFile::recordCount() {
  requireOpen();
  return static_cast<long>((contents_.size() + kRecordSize - 1) / kRecordSize);
}

std::optional<Bytes> readIfThere(FileSystem& files, ByteView dosName, std::size_t limit) {
  std::unique_ptr<File> file;
  try {
    file = files.open(dosName, OpenMode::Input);
  } catch (const Failure& failure) {
    if (failure.condition() == ErrorCondition::FileNotFound) return std::nullopt;
    throw;
  }
  Bytes all;
  try {
    for (;;) {
      Bytes chunk = file->read(4096);
      if (chunk.empty()) break;
      all += chunk;
      // Checked after each chunk, so a huge file is not gathered whole before it is refused.
      if (all.size() > limit) fail(ErrorCondition::BadFileName, Bytes(dosName) + ": too long for a file of this program");
    }
  } catch (const Failure&) {
    // A failure of close() is dropped, so that the `throw` below passes on the first one.
    try {
      file->close();
    } catch (const Failure&) {
    }
    throw;
  }
  file->close();
  return all;
}

}  // namespace corvane
