// The extended keys of the terminal loop: a key becomes text sent as if typed, or
// runs a command. Keys with no command are ignored.
#pragma once
#include <optional>

#include "core/session.h"

namespace corvane {

namespace scan {
inline constexpr std::uint8_t ShiftTab = 15, AltQ = 16, AltW = 17, AltE = 18, AltR = 19, AltT = 20,
                              AltY = 21, AltU = 22, AltI = 23, AltO = 24, AltP = 25, AltA = 30,
                              AltS = 31, AltD = 32, AltF = 33, AltG = 34, AltH = 35, AltJ = 36,
                              AltK = 37, AltL = 38, AltZ = 44, AltX = 45, AltC = 46, AltV = 47,
                              AltM = 50, F1 = 59, F10 = 68, Home = 71, Up = 72, PgUp = 73,
                              Left = 75, Right = 77, Down = 80, PgDn = 81, Del = 83,
                              ShiftF1 = 84, CtrlF10 = 103, AltF1 = 104, AltF10 = 113,
                              CtrlPrtSc = 114, CtrlEnd = 117, CtrlHome = 119, Alt1 = 120,
                              Alt0 = 129, AltEquals = 131, CtrlPgUp = 132;
}  // namespace scan

// Stores the cursor in savedRow/savedColumn, then acts on the key. Returns the text
// the key stands for (the loop sends it as if typed), or nothing when a command ran
// or the key is ignored.
std::optional<Bytes> dispatchCommandKey(Session& session, Key key);

}  // namespace corvane
