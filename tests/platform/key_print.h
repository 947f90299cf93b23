// Keys in test failure messages: "byte 27", "scan 59", "refused U+20AC".
#pragma once
#include <ios>
#include <ostream>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"

namespace corvane {

inline void PrintTo(const Key& k, std::ostream* os) { *os << (k.extended ? "scan " : "byte ") << int(k.code); }
inline void PrintTo(const Refused& r, std::ostream* os) {
  *os << "refused U+" << std::hex << std::uppercase << static_cast<unsigned long>(r.character) << std::dec;
}

}  // namespace corvane
