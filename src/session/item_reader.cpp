/*
 * Splits text held in memory into items, one for each next() call, with pos_ marking how far
 * reading has come. firstItemByte() finds where the next item starts for both next() and atEnd(),
 * so the two agree on when the data is used up. readWholeFile() stands apart and gathers a file's
 * bytes in chunks.
 */
#include "session/item_reader.h"

#include <algorithm>

#include "platform/failure.h"

namespace corvane {

namespace {

constexpr char kEndOfData = '\x1a';

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

ItemReader::ItemReader(Bytes data) : data_(std::move(data)) {
  if (auto end = data_.find(kEndOfData); end != Bytes::npos) data_.resize(end);
}

std::size_t ItemReader::firstItemByte() const {
  std::size_t p = pos_;
  while (p < data_.size() && isBlank(data_[p])) ++p;
  return p;
}

bool ItemReader::atEnd() const { return firstItemByte() >= data_.size(); }

Bytes ItemReader::next() {
  pos_ = firstItemByte();
  const std::size_t end = data_.size();
  if (pos_ >= end) fail(ErrorCondition::InputPastEnd, "no item left to read");

  Bytes item;
  if (data_[pos_] == '"') {
    const std::size_t open = pos_ + 1;
    std::size_t close = data_.find('"', open);
    if (close == Bytes::npos) close = end;
    item = data_.substr(open, close - open);
    pos_ = close < end ? close + 1 : end;
    while (pos_ < end && data_[pos_] == ' ') ++pos_;
    if (pos_ < end && data_[pos_] == ',') {
      ++pos_;
    } else if (pos_ < end && data_[pos_] == '\r') {
      ++pos_;
      if (pos_ < end && data_[pos_] == '\n') ++pos_;
    }
  } else {
    // A CR is not a blank, so it can end an empty item: "A,\r\nB" reads as A, an empty item, then
    // B.
    while (pos_ < end && data_[pos_] != ',' && data_[pos_] != '\r') {
      if (data_[pos_] != '\n') item += data_[pos_];
      ++pos_;
    }
    while (!item.empty() && item.back() == ' ') item.pop_back();
    if (pos_ < end) {
      const bool carriageReturn = data_[pos_] == '\r';
      ++pos_;
      if (carriageReturn && pos_ < end && data_[pos_] == '\n') ++pos_;
    }
  }
  if (item.size() > kMaxItemLength) fail(ErrorCondition::StringTooLong, "item longer than 255 bytes");
  return item;
}

Bytes readWholeFile(File& file, std::size_t limit) {
  Bytes all;
  while (all.size() < limit) {
    // With a limit of 5000, a full first chunk of 4096 leaves a request for 904. An empty chunk
    // counts as the end of the file.
    Bytes chunk = file.read(std::min<std::size_t>(4096, limit - all.size()));
    if (chunk.empty()) break;
    all += chunk;
  }
  return all;
}

}  // namespace corvane
