// Byte strings: texts in the IBM PC character set (CP437), never UTF-8.
#pragma once
#include <string>
#include <string_view>

namespace corvane {
using Bytes = std::string;
using ByteView = std::string_view;

// The letters a to z as A to Z, every other byte unchanged: the program's one
// upper-casing (as DOS compares names; no locale).
inline Bytes toUpper(ByteView text) {
  Bytes out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}
}  // namespace corvane
