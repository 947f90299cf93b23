// Byte strings: texts in the IBM PC character set (CP437), never UTF-8.
#pragma once
#include <string>
#include <string_view>

namespace corvane {
using Bytes = std::string;
using ByteView = std::string_view;
}  // namespace corvane
