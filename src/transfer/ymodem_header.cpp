/*
 * Turns a file's facts into the data of block 0 and back. Both directions keep the same field
 * order, and the reader eats its way through one view of the text, number by number.
 */
#include "transfer/ymodem_header.h"

#include <cstdio>

#include "transfer/xmodem_block.h"

namespace corvane::ymodem {

namespace {

// The leading number of `text` in `base`, skipping blanks before it; none when no digit.
template <class T>
std::optional<T> number(ByteView& text, int base) {
  while (!text.empty() && text[0] == ' ') text.remove_prefix(1);
  T value = 0;
  bool any = false;
  // In base 8 an '8' or '9' ends the number; "17" gives 1, then 1 * 8 + 7 = 15.
  while (!text.empty() && text[0] >= '0' && text[0] < '0' + base) {
    value = value * base + (text[0] - '0');
    text.remove_prefix(1);
    any = true;
  }
  if (!any) return std::nullopt;
  return value;
}

}  // namespace

Bytes headerData(const std::optional<FileFacts>& file) {
  Bytes data;
  if (file) {
    data = file->name;
    data += '\0';
    char fields[80];
    std::snprintf(fields, sizeof fields, "%ld %llo %o", file->size.value_or(0),
                  static_cast<unsigned long long>(file->modified.value_or(0)), file->mode.value_or(0));
    data += fields;
    data += '\0';
  }
  data.resize(data.size() <= xmodem::kDataSize ? xmodem::kDataSize : xmodem::kLongDataSize, '\0');
  return data;
}

std::optional<FileFacts> readHeader(ByteView data) {
  const std::size_t nameEnd = data.find('\0');
  if (nameEnd == 0 || data.empty()) return std::nullopt;
  FileFacts facts;
  facts.name = Bytes(data.substr(0, nameEnd));
  // With no NUL, npos + 1 would wrap to 0 and the name be read as fields.
  if (nameEnd == ByteView::npos) return facts;
  ByteView fields = data.substr(nameEnd + 1);
  fields = fields.substr(0, fields.find('\0'));
  // Each call moves `fields` past its digits, so the order of these three must stay.
  facts.size = number<long>(fields, 10);
  // headerData writes an unknown time as 0.
  if (const auto time = number<std::int64_t>(fields, 8); time && *time != 0) facts.modified = time;
  if (const auto mode = number<unsigned>(fields, 8); mode && *mode != 0) facts.mode = mode;
  return facts;
}

}  // namespace corvane::ymodem
