// The labelled settings of the program, their factory values, and the values derived
// from them when they are applied.
#pragma once
#include <array>
#include <cstdint>

#include "platform/bytes.h"
#include "session/session_state.h"

namespace corvane {

struct Edition;
struct Session;

struct DefaultsTable {
  static constexpr int kMaxEntries = 30;
  int count = kMaxEntries;                    // 30, or 29 in the earlier edition
  using Values = std::array<Bytes, kMaxEntries + 1>;  // indexed 1..count
  Values labels;
  Values values;

  // Derived by applyDefaults.
  Bytes defaultLineSpec;
  bool defaultEcho = false, defaultMessages = false;
  StripTable defaultStripTable;
  Bytes defaultPacing, screenDumpFile;
  std::int16_t redialDelay = 0;
  Bytes connectPrompt, printPort, printInit, commPort, commInit;
  bool firstAdapter = true;  // commPort is exactly "COM1:"
};

inline constexpr const char* kDefaultsFileName = "corvane.def";
inline constexpr const char* kFileMarker = "INITIALIII";

inline constexpr const char* kDefaultsBackupName = "corvane.bak";

DefaultsTable factoryDefaults(const Edition& edition);

// Normalises the entries that applying rewrites, fills the derived fields and the
// session's settings, then resetToDefaults. A printer width the printer refuses is
// skipped silently. Colours are taken as the numbers stored; the screen keeps of them
// what it can show.
void applyDefaults(Session& session);
// The working copies (line specification, echo, messages, strip table, pacing) back to
// the derived defaults; commParams stays as it is.
void resetToDefaults(Session& session);

// BASIC's VAL: sign, digits, decimals, exponent with E or D, &H hex, &O and & octal.
double numericValue(ByteView text);
// numericValue rounded to the nearest integer, halves away from zero; values outside
// -32768..32767 are held at the nearer end of that range.
std::int16_t wholeNumber(ByteView text);

}  // namespace corvane
