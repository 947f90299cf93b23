// The labelled settings of the program, their factory values, and the values derived
// from them when they are applied.
#pragma once
#include <array>
#include <cstdint>

#include "core/session_state.h"
#include "platform/bytes.h"

namespace corvane {

struct Edition;
struct Session;

struct DefaultsTable {
  static constexpr int kMaxEntries = 30;
  int count = kMaxEntries;                    // 30, or 29 in the earlier edition
  std::array<Bytes, kMaxEntries + 1> labels;  // indexed 1..count
  std::array<Bytes, kMaxEntries + 1> values;

  // Derived by applyDefaults.
  Bytes defaultLineSpec;
  bool defaultEcho = false, defaultMessages = false;
  StripTable defaultStripTable;
  Bytes defaultPacing, screenDumpFile;
  std::int16_t redialDelay = 0;
  Bytes connectPrompt, printPort, printInit, commPort, commInit;
  bool firstAdapter = true;  // commPort is exactly "COM1:"
};

enum class DefaultsOutcome { Ok, Missing, Upgraded, Bad };

inline constexpr const char* kDefaultsFileName = "corvane.def";
inline constexpr const char* kFileMarker = "INITIALIII";

DefaultsTable factoryDefaults(const Edition& edition);

// Fills the table from corvane.def; never throws for a damaged or missing file.
DefaultsOutcome readDefaultsFile(Session& session);
// Creates or replaces corvane.def with the table (disk failures are thrown).
void writeDefaultsFile(Session& session);
// factoryDefaults, writeDefaultsFile, applyDefaults.
void rebuildDefaults(Session& session);
void applyDefaults(Session& session);
void resetToDefaults(Session& session);

// BASIC's VAL: sign, digits, decimals, exponent with E or D, &H hex, &O and & octal.
double numericValue(ByteView text);
// numericValue rounded to the nearest integer, kept in 16 bits.
std::int16_t wholeNumber(ByteView text);

}  // namespace corvane
