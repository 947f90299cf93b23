// The PC keyboard's scan codes: the second byte of an extended key. One table for the
// key decoder, the command dispatch and the tests.
#pragma once
#include <cstdint>
#include <string_view>

namespace corvane::scan {

using Code = std::uint8_t;

// Alt and a letter: the code of the letter's key.
constexpr Code AltQ = 16, AltW = 17, AltE = 18, AltR = 19, AltT = 20, AltY = 21, AltU = 22, AltI = 23,
               AltO = 24, AltP = 25;
constexpr Code AltA = 30, AltS = 31, AltD = 32, AltF = 33, AltG = 34, AltH = 35, AltJ = 36, AltK = 37,
               AltL = 38;
constexpr Code AltZ = 44, AltX = 45, AltC = 46, AltV = 47, AltB = 48, AltN = 49, AltM = 50;

constexpr Code CtrlAt = 3, ShiftTab = 15;
constexpr Code F1 = 59, F10 = 68;
constexpr Code Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81,
               Ins = 82, Del = 83;
constexpr Code ShiftF1 = 84, ShiftF10 = 93, CtrlF1 = 94, CtrlF10 = 103, AltF1 = 104, AltF10 = 113;
constexpr Code CtrlPrtSc = 114, CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPgDn = 118,
               CtrlHome = 119;
constexpr Code Alt1 = 120, Alt0 = 129, AltMinus = 130, AltEquals = 131, CtrlPgUp = 132;
constexpr Code F12 = 134;
// Shift-PgUp, where the terminal tells it from PgUp: the PC has no code of its own for
// it, this one is the program's.
constexpr Code ShiftPgUp = 176;

// F1-F10 (n from 1) plain and with Shift, Ctrl and Alt.
constexpr Code function(int n) { return static_cast<Code>(F1 - 1 + n); }
constexpr Code shiftFunction(int n) { return static_cast<Code>(ShiftF1 - 1 + n); }
constexpr Code ctrlFunction(int n) { return static_cast<Code>(CtrlF1 - 1 + n); }
constexpr Code altFunction(int n) { return static_cast<Code>(AltF1 - 1 + n); }

// Alt and a letter (either case), a digit, "-" or "="; 0 for any other character.
constexpr Code altOf(char c) {
  constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  constexpr Code letterCodes[26] = {AltA, AltB, AltC, AltD, AltE, AltF, AltG, AltH, AltI,
                                    AltJ, AltK, AltL, AltM, AltN, AltO, AltP, AltQ, AltR,
                                    AltS, AltT, AltU, AltV, AltW, AltX, AltY, AltZ};
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (auto at = letters.find(c); at != std::string_view::npos) return letterCodes[at];
  if (c >= '1' && c <= '9') return static_cast<Code>(Alt1 + (c - '1'));
  if (c == '0') return Alt0;
  if (c == '-') return AltMinus;
  if (c == '=') return AltEquals;
  return 0;
}

}  // namespace corvane::scan
