#include "macros/key_file.h"

#include <array>
#include <cstdint>

#include "platform/failure.h"
#include "session/defaults_table.h"
#include "session/file_slots.h"

namespace corvane {

namespace {

constexpr std::size_t kMarkerLength = 10;
// Far more than the 41 records: a longer file is none of the program's.
constexpr std::size_t kLongestKeyFile = 1 << 20;

Bytes markerRecord() {
  Bytes record(kFileMarker);
  record.resize(kRecordSize, ' ');
  return record;
}

bool startsWithMarker(ByteView records) { return records.substr(0, kMarkerLength) == kFileMarker; }

}  // namespace

Bytes initialKeyFileBytes() {
  Bytes records = markerRecord();
  for (int n = 1; n <= kFunctionKeyCount; ++n) records += keyRecordBytes({});
  return records;
}

Bytes keyRecordBytes(ByteView text) {
  Bytes record(text.substr(0, kKeyTextRoom));
  const auto length = static_cast<std::uint16_t>(record.size());
  record.resize(kKeyTextRoom, ' ');
  record += static_cast<char>(length & 0xff);
  record += static_cast<char>(length >> 8);
  return record;
}

Bytes keyRecordString(ByteView record) {
  if (record.size() < kRecordSize) return {};
  const auto low = static_cast<std::uint8_t>(record[kKeyTextRoom]);
  const auto high = static_cast<std::uint8_t>(record[kKeyTextRoom + 1]);
  const auto length = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
  if (length < 0 || static_cast<std::size_t>(length) > kKeyTextRoom) return {};
  return Bytes(record.substr(0, static_cast<std::size_t>(length)));
}

namespace {

// The file's bytes, sound: initialised when missing, empty or without its marker, a
// damaged one kept as corvane.key.bak first. Failures of the disk are thrown with the
// file as it was.
struct SoundKeyFile {
  Bytes bytes;
  KeyFileOutcome outcome = KeyFileOutcome::Read;
};

SoundKeyFile soundKeyFile(Session& session, const std::optional<Bytes>& found) {
  FileSystem& files = session.platform.files();
  if (found && startsWithMarker(*found)) return {*found, KeyFileOutcome::Read};
  const bool damaged = found && !found->empty();
  if (damaged) files.replaceWhole(session.settingsFolder.file(kDamagedKeyFileName), *found);
  const Bytes fresh = initialKeyFileBytes();
  files.replaceWhole(session.settingsFolder.file(kKeyFileName), fresh);
  return {fresh, damaged ? KeyFileOutcome::DamagedKept : KeyFileOutcome::Initialised};
}

}  // namespace

std::unique_ptr<File> openKeyFile(Session& session) {
  FileSystem& files = session.platform.files();
  const Bytes name = session.settingsFolder.file(kKeyFileName);
  return std::make_unique<WholeRecordFile>(files, name, soundKeyFile(session, readIfThere(files, name, kLongestKeyFile)).bytes);
}

void writeKeyRecord(File& file, int n, ByteView text) { file.writeRecord(n + 1, keyRecordBytes(text)); }

Bytes readKeyRecord(File& file, int n) {
  try {
    return file.readRecord(n + 1);
  } catch (const Failure& failure) {
    if (failure.condition() == ErrorCondition::InputPastEnd) return keyRecordBytes({});
    throw;
  }
}

// The marker and the keys in one read; a key past a short file's end is empty. The file
// is only read: it is written only when it must be initialised.
KeyFileOutcome loadKeyFile(Session& session) {
  FileSystem& files = session.platform.files();
  const std::optional<Bytes> found = readIfThere(files, session.settingsFolder.file(kKeyFileName), kLongestKeyFile);
  std::array<Bytes, kFunctionKeyCount> strings;
  if (found && startsWithMarker(*found)) {
    const ByteView records = ByteView(*found).substr(0, kKeyFileRecords * kRecordSize);
    for (std::size_t n = 1; n * kRecordSize < records.size(); ++n) {
      Bytes record(records.substr(n * kRecordSize, kRecordSize));
      record.resize(kRecordSize, '\0');  // a short last record, as a record file reads it
      strings[n - 1] = keyRecordString(record);
    }
    session.state.macros.functionKeyStrings = strings;
    return KeyFileOutcome::Read;
  }
  // Not there, empty or damaged: the keys are empty, whether the file can be set right or not.
  session.state.macros.functionKeyStrings = strings;
  return soundKeyFile(session, found).outcome;
}

}  // namespace corvane
