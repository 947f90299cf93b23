// The Unicode glyph of each IBM PC character code, as the PC's screen shows it: the
// renderer draws cells with these. Codes 1-31 and 127 are pictures, not controls.
#pragma once
#include <cstdint>
#include <optional>

namespace corvane {

// Code 0 and 32 show as a space; 255 as a no-break space (a blank, as on the PC).
char32_t cp437Glyph(std::uint8_t code);

// The code a PC key types for `character`: itself for 32-126, the code whose glyph it
// is for 128-255. None for a character the PC's set lacks, and for the pictures of the
// control codes (0-31, 127): those codes are control keys (Ctrl-A, Backspace...), never
// a typed character.
std::optional<std::uint8_t> cp437Code(char32_t character);

}  // namespace corvane
