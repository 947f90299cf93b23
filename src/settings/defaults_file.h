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
// The file reads back whole, as the one edition or the other wrote it: the marker, the
// pairs and the marker again.
bool soundDefaultsFile(ByteView bytes);
// The bytes of corvane.def holding the table. A double quote in a text is written as an
// apostrophe, so that the file always reads back.
Bytes defaultsFileBytes(const DefaultsTable& table);
// Creates or replaces corvane.def with the table, the old file kept first
// (keepDefaultsBackup); disk failures are thrown. The file is replaced whole: after a
// failure, or a crash at any point, it holds the old settings or the new ones.
void writeDefaultsFile(Session& session);
// factoryDefaults, writeDefaultsFile, applyDefaults. When the file cannot be written the
// factory table is applied all the same, and then the write Failure is thrown for the
// caller to report: the session always runs on the factory settings afterwards.
void rebuildDefaults(Session& session);
// A damaged corvane.def is kept here, beside it, before it is rebuilt.
inline constexpr const char* kDamagedDefaultsName = "corvane.def.bak";
// Before corvane.def is first rewritten in a run (rebuilt, upgraded or saved): copies
// its bytes to corvane.bak (replacing an older copy), so the user's settings are never
// lost. Only a file that reads back sound is copied there: a corvane.def that is the
// factory file, empty or damaged never replaces a copy that may hold them. A damaged
// one goes to corvane.def.bak instead. A copy that fails leaves the older one whole.
enum class BackupOutcome {
  Kept,           // copied now
  AlreadyKept,    // copied earlier in this run: the copy holds the bytes the run began with
  NothingToKeep,  // no corvane.def, an empty one, or the factory file
  DamagedKept,    // a damaged corvane.def, copied to corvane.def.bak; corvane.bak untouched
};
// Throws the Failure when corvane.def holds the user's settings (or a damaged file of
// them) but cannot be read or copied: the file must then not be rewritten.
BackupOutcome keepDefaultsBackup(Session& session);
}  // namespace corvane
