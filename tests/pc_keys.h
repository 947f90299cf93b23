// PC keyboard keys for scripting tests: extended keys by their scan codes.
#pragma once
#include <cstdint>

#include "platform/keyboard.h"
#include "platform/scan_codes.h"

namespace corvane::pckeys {

inline Key plain(char c) { return Key::byte(static_cast<std::uint8_t>(c)); }
inline Key extended(int code) { return Key::scan(static_cast<std::uint8_t>(code)); }

// F1-F10 and their Shift, Ctrl and Alt forms; n counts from 1.
inline Key fn(int n) { return Key::scan(scan::function(n)); }
inline Key shiftFn(int n) { return Key::scan(scan::shiftFunction(n)); }
inline Key ctrlFn(int n) { return Key::scan(scan::ctrlFunction(n)); }
inline Key altFn(int n) { return Key::scan(scan::altFunction(n)); }

// Alt and a letter (either case); Alt-1..Alt-9 and Alt-0.
inline Key alt(char letter) { return Key::scan(scan::altOf(letter)); }
inline Key altDigit(int digit) { return Key::scan(scan::altOf(static_cast<char>('0' + digit))); }

inline const Key kHome = Key::scan(scan::Home), kUp = Key::scan(scan::Up), kPgUp = Key::scan(scan::PgUp),
                 kLeft = Key::scan(scan::Left), kRight = Key::scan(scan::Right), kEnd = Key::scan(scan::End),
                 kDown = Key::scan(scan::Down), kPgDn = Key::scan(scan::PgDn), kIns = Key::scan(scan::Ins),
                 kDel = Key::scan(scan::Del), kCtrlPrtSc = Key::scan(scan::CtrlPrtSc),
                 kCtrlPgUp = Key::scan(scan::CtrlPgUp), kCtrlPgDn = Key::scan(scan::CtrlPgDn);
inline const Key kEnter = plain('\r'), kEsc = plain('\x1b'), kBackspace = plain('\b');

}  // namespace corvane::pckeys
