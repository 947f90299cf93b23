// The Unicode glyph of each IBM PC character code, as the PC's screen shows it: the
// renderer draws cells with these. Codes 1-31 and 127 are pictures, not controls.
#pragma once
#include <cstdint>

namespace corvane {

// Code 0 and 32 show as a space; 255 as a no-break space (a blank, as on the PC).
char32_t cp437Glyph(std::uint8_t code);

}  // namespace corvane
