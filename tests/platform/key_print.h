// Keys in test failure messages: "byte 27", "scan 59".
#pragma once
#include <ostream>

#include "platform/keyboard.h"

namespace corvane {

inline void PrintTo(const Key& k, std::ostream* os) { *os << (k.extended ? "scan " : "byte ") << int(k.code); }

}  // namespace corvane
