// corvane.def: reading, writing, rebuilding, and the copy kept before a rebuild.
#include <memory>

#include "platform/failure.h"
#include "session/edition.h"
#include "session/item_reader.h"
#include "session/session.h"
#include "settings/defaults_file.h"

namespace corvane {

namespace {

// The marker twice and 30 pairs, each text at most 255 bytes, quoted, with separators.
constexpr std::size_t kLongestDefaultsFile = 2 * (255 + 4) + 30 * (2 * (255 + 2) + 3) + 1;

bool readsMarker(ItemReader& items) {
  try {
    return items.next() == kFileMarker;
  } catch (const Failure&) {
    return false;
  }
}

// A quote inside would end the item early when the file is read back.
Bytes quoted(ByteView text) {
  Bytes out = "\"";
  for (char c : text) out += c == '"' ? '\'' : c;
  out += '"';
  return out;
}

// The table from the file's bytes, as the edition reads them.
DefaultsOutcome parseDefaults(Bytes data, const Edition& edition, DefaultsTable& table) {
  table.count = edition.defaultsCount;
  ItemReader items(std::move(data));
  if (!readsMarker(items)) return DefaultsOutcome::Bad;
  for (int k = 1; k <= table.count; ++k) {
    try {
      Bytes label = items.next();
      Bytes value = items.next();
      table.labels[k] = std::move(label);
      table.values[k] = std::move(value);
    } catch (const Failure&) {
      if (k < table.count || !edition.upgradeShortDefaults) return DefaultsOutcome::Bad;
      const DefaultsTable factory = factoryDefaults(edition);
      table.labels[k] = factory.labels[k];
      table.values[k] = factory.values[k];
      return DefaultsOutcome::Upgraded;
    }
  }
  return readsMarker(items) ? DefaultsOutcome::Ok : DefaultsOutcome::Bad;
}

}  // namespace

DefaultsOutcome readDefaultsFile(Session& session) {
  FileSystem& files = session.platform.files();
  std::unique_ptr<File> file;
  // Only a file that is not there is missing: one that is there but cannot be read
  // holds the user's settings all the same, and the failure goes to the caller.
  try {
    file = files.open(session.settingsFolder.file(kDefaultsFileName), OpenMode::Input);
  } catch (const Failure& failure) {
    if (failure.condition() == ErrorCondition::FileNotFound) return DefaultsOutcome::Missing;
    throw;
  }
  Bytes data = readWholeFile(*file, kLongestDefaultsFile);
  file->close();
  return parseDefaults(std::move(data), session.edition, session.defaults);
}

bool soundDefaultsFile(ByteView bytes) {
  DefaultsTable table;
  const DefaultsOutcome current = parseDefaults(Bytes(bytes), Edition::current(), table);
  return current == DefaultsOutcome::Ok || current == DefaultsOutcome::Upgraded ||
         parseDefaults(Bytes(bytes), Edition::earlier(), table) == DefaultsOutcome::Ok;
}

Bytes defaultsFileBytes(const DefaultsTable& table) {
  Bytes out = quoted(kFileMarker) + "\r\n";
  for (int k = 1; k <= table.count; ++k) out += quoted(table.labels[k]) + "," + quoted(table.values[k]) + "\r\n";
  out += quoted(kFileMarker) + "\r\n\x1a";
  return out;
}

void writeDefaultsFile(Session& session) {
  keepDefaultsBackup(session);
  session.platform.files().replaceWhole(session.settingsFolder.file(kDefaultsFileName), defaultsFileBytes(session.defaults));
}

void rebuildDefaults(Session& session) {
  session.defaults = factoryDefaults(session.edition);
  try {
    writeDefaultsFile(session);
  } catch (const Failure&) {
    applyDefaults(session);
    throw;
  }
  applyDefaults(session);
}

BackupOutcome keepDefaultsBackup(Session& session) {
  if (session.defaultsBackupKept) return BackupOutcome::AlreadyKept;
  FileSystem& files = session.platform.files();
  std::unique_ptr<File> in;
  try {
    in = files.open(session.settingsFolder.file(kDefaultsFileName), OpenMode::Input);
  } catch (const Failure& failure) {
    if (failure.condition() == ErrorCondition::FileNotFound) return BackupOutcome::NothingToKeep;
    throw;
  }
  const Bytes old = readWholeFile(*in, kLongestDefaultsFile);
  in->close();
  // The factory file holds nothing of the user's: an older copy that may is kept.
  if (old.empty() || old == defaultsFileBytes(factoryDefaults(session.edition))) return BackupOutcome::NothingToKeep;
  // A damaged file never takes the place of a copy that may be sound: it goes beside.
  if (!soundDefaultsFile(old)) {
    files.replaceWhole(session.settingsFolder.file(kDamagedDefaultsName), old);
    return BackupOutcome::DamagedKept;
  }
  files.replaceWhole(session.settingsFolder.file(kDefaultsBackupName), old);
  session.defaultsBackupKept = true;
  return BackupOutcome::Kept;
}

}  // namespace corvane
