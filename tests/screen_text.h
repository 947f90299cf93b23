// Screen assertions made readable: a row of the screen model as text.
#pragma once
#include <string>

#include "platform/screen.h"

namespace corvane {

// The row's character codes, all `width()` of them (trailing blanks kept).
inline std::string rowText(const Screen& s, int row) {
  std::string out;
  for (int c = 1; c <= s.width(); ++c) out += static_cast<char>(s.cellChar(row, c));
  return out;
}

// The row without its trailing blanks.
inline std::string rowTrimmed(const Screen& s, int row) {
  std::string out = rowText(s, row);
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

}  // namespace corvane
