// The control codes the program acts on, by name.
#pragma once

namespace corvane {

inline constexpr char kBackspace = 8;
inline constexpr char kLineFeed = 10;
inline constexpr char kReturn = 13;  // also what Enter types
inline constexpr char kCtrlZ = 26;   // DOS's end-of-file mark
inline constexpr char kEscape = 27;

}  // namespace corvane
