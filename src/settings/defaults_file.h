// corvane.def: reading the defaults table from it, writing it back, rebuilding it with
// the factory settings, and the copy kept in corvane.bak before it is first rewritten.
#pragma once
#include "platform/bytes.h"
#include "session/defaults_table.h"

namespace corvane {

struct Session;

enum class DefaultsOutcome { Ok, Missing, Upgraded, Bad };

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
}  // namespace corvane
