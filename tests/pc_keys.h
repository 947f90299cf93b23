// PC keyboard keys for scripting tests: extended keys by their scan codes.
#pragma once
#include <cctype>
#include <cstdint>
#include <string_view>

#include "platform/keyboard.h"

namespace corvane::pckeys {

inline Key plain(char c) { return Key::byte(static_cast<std::uint8_t>(c)); }
inline Key scan(int code) { return Key::scan(static_cast<std::uint8_t>(code)); }

// F1-F10 and their Shift, Ctrl and Alt forms; n counts from 1.
inline Key fn(int n) { return scan(58 + n); }
inline Key shiftFn(int n) { return scan(83 + n); }
inline Key ctrlFn(int n) { return scan(93 + n); }
inline Key altFn(int n) { return scan(103 + n); }

// Alt and a letter (either case); Alt-1..Alt-9 and Alt-0.
inline Key alt(char letter) {
  constexpr std::string_view rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  constexpr int firstCode[] = {16, 30, 44};
  auto upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (int r = 0; r < 3; ++r)
    if (auto at = rows[r].find(upper); at != std::string_view::npos) return scan(firstCode[r] + static_cast<int>(at));
  return scan(0);
}
inline Key altDigit(int digit) { return scan(digit == 0 ? 129 : 119 + digit); }

inline const Key kHome = scan(71), kUp = scan(72), kPgUp = scan(73), kLeft = scan(75), kRight = scan(77),
                 kEnd = scan(79), kDown = scan(80), kPgDn = scan(81), kIns = scan(82), kDel = scan(83),
                 kCtrlPrtSc = scan(114), kCtrlPgUp = scan(132), kCtrlPgDn = scan(118);
inline const Key kEnter = plain('\r'), kEsc = plain('\x1b'), kBackspace = plain('\b');

}  // namespace corvane::pckeys
