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

enum class DefaultsOutcome { Ok, Missing, Upgraded, Bad };

inline constexpr const char* kDefaultsFileName = "corvane.def";
inline constexpr const char* kFileMarker = "INITIALIII";

inline constexpr const char* kDefaultsBackupName = "corvane.bak";

DefaultsTable factoryDefaults(const Edition& edition);

// Fills the table from corvane.def: Ok; Missing (there is no such file); Upgraded (the
// last pair could not be read: a file of the earlier edition, whose last entry is now
// set to its factory value; only in an edition that upgrades short files); or Bad (the
// contents are damaged). A file that is there but cannot be opened or read throws its
// Failure, so that the caller can show the drive message and read again; the table is
// then untouched.
DefaultsOutcome readDefaultsFile(Session& session);
// The bytes of corvane.def holding the table. A double quote in a text is written as an
// apostrophe, so that the file always reads back.
Bytes defaultsFileBytes(const DefaultsTable& table);
// Creates or replaces corvane.def with the table, the old file kept first
// (keepDefaultsBackup); disk failures are thrown.
void writeDefaultsFile(Session& session);
// factoryDefaults, writeDefaultsFile, applyDefaults. When the file cannot be written the
// factory table is applied all the same, and then the write Failure is thrown for the
// caller to report: the session always runs on the factory settings afterwards.
void rebuildDefaults(Session& session);
// Before corvane.def is first rewritten in a run (rebuilt, upgraded or saved): copies
// its bytes to corvane.bak (replacing an older copy), so the user's settings are never
// lost. A corvane.def that is the factory file holds none of them and is not copied,
// so it never replaces a copy that does. A copy that fails leaves no half-written one.
enum class BackupOutcome {
  Kept,           // copied now
  AlreadyKept,    // copied earlier in this run: the copy holds the bytes the run began with
  NothingToKeep,  // no corvane.def, or the factory file
};
// Throws the Failure when corvane.def holds the user's settings but cannot be read or
// copied: the file must then not be rewritten.
BackupOutcome keepDefaultsBackup(Session& session);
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
