// The control codes the program acts on, by name.
#pragma once
#include <cstdint>

namespace corvane {

inline constexpr char kXon = 17;   // Ctrl-Q: the sender may go on
inline constexpr char kXoff = 19;  // Ctrl-S: the sender is to wait
inline constexpr char kBackspace = 8;
inline constexpr char kLineFeed = 10;
inline constexpr char kFormFeed = 12;
inline constexpr char kReturn = 13;  // also what Enter types
inline constexpr char kCtrlZ = 26;   // DOS's end-of-file mark
inline constexpr char kEscape = 27;

// Whether `ch` is one of a set of control codes, given as bit ch of `codes` (codes
// below 32). Text is the rule: the test is laid out for bytes that are not in the set.
constexpr bool isControlIn(std::uint32_t codes, std::uint8_t ch) {
  return __builtin_expect(ch < 32, 0) && (codes >> ch & 1u) != 0;
}

}  // namespace corvane
