/*
 * Keeps the transfer options in one constant table and finds rows in it, either by the option text
 * as typed or by a letter alone. Both lookups return a reference into the table, so the result
 * stays valid for the whole run. Neither reports an unknown option: they fall back on the first
 * row, which must therefore remain the plain one.
 */
#include "transfer/transfer_options.h"

#include <array>

#include "transfer/xmodem.h"
#include "transfer/ymodem.h"
#include "transfer/zmodem.h"

namespace corvane {

namespace {

// The first row is the file named without option (or with one no row knows).
constexpr std::array<TransferOption, 9> kOptions{{
//   letter  argument  every   sending          protocol   8 bits  stripping off  batch  later
    {0,      false,    true,   Sending::Text,   nullptr,   false,  false,         false, false},
    {'B',    false,    true,   Sending::Binary, nullptr,   true,   false,         false, false},
    {'P',    true,     true,   Sending::Paced,  nullptr,   false,  false,         false, false},
    {'X',    false,    false,  Sending::Binary, &kXmodem,  true,   true,          false, false},
    {'C',    false,    false,  Sending::Binary, &kXmodemCrc, true, true,          false, true},
    {'K',    false,    false,  Sending::Binary, &kXmodem1k, true,  true,          false, true},
    {'Y',    false,    false,  Sending::Binary, &kYmodem,  true,   true,          true,  true},
    {'G',    false,    false,  Sending::Binary, &kYmodemG, true,   true,          true,  true},
    {'Z',    false,    false,  Sending::Binary, &kZmodem,  true,   true,          true,  true},
}};

}  // namespace

const TransferOption& matchOption(ByteView option) {
  for (const TransferOption& row : kOptions) {
    // The plain row is passed over here and reached only through the fallback below.
    if (row.letter == 0 || option.empty() || option[0] != row.letter) continue;
    // "P2" and "P" both match the P row, but "X2" matches none and gets the plain row.
    if (row.takesArgument || option.size() == 1) return row;
  }
  return kOptions[0];
}

const TransferOption& transferOption(char letter) {
  // Letter 0 finds the plain row by the comparison itself.
  for (const TransferOption& row : kOptions)
    if (row.letter == letter) return row;
  return kOptions[0];
}

}  // namespace corvane
