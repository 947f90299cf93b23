#include "macros/key_file.h"

#include <array>
#include <cstdint>

#include "platform/failure.h"
#include "session/defaults_table.h"
#include "session/file_slots.h"

namespace corvane {

namespace {

constexpr std::size_t kMarkerLength = 10;

Bytes markerRecord() {
  Bytes record(kFileMarker);
  record.resize(kRecordSize, ' ');
  return record;
}

bool startsWithMarker(ByteView records) { return records.substr(0, kMarkerLength) == kFileMarker; }

// Record 1, then the 40 empty keys, in one write.
void initialise(File& file) {
  Bytes records = markerRecord();
  for (int n = 1; n <= kFunctionKeyCount; ++n) records += keyRecordBytes({});
  file.writeRecords(1, records);
}

}  // namespace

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

std::unique_ptr<File> openKeyFile(Session& session) {
  std::unique_ptr<File> file = session.platform.files().open(kKeyFileName, OpenMode::Records);
  if (!startsWithMarker(file->readRecords(1, 1))) initialise(*file);
  return file;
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

// The marker and the keys in one read; a key past a short file's end is empty.
void loadKeyFile(Session& session) {
  std::unique_ptr<File> file = session.platform.files().open(kKeyFileName, OpenMode::Records);
  std::array<Bytes, kFunctionKeyCount> strings;
  try {
    const Bytes records = file->readRecords(1, kFunctionKeyCount + 1);
    if (!startsWithMarker(records)) {
      initialise(*file);
    } else {
      for (std::size_t n = 1; n * kRecordSize < records.size(); ++n) {
        strings[n - 1] = keyRecordString(ByteView(records).substr(n * kRecordSize, kRecordSize));
      }
    }
  } catch (const Failure&) {
    closeSlotQuietly(file);
    throw;
  }
  closeSlot(file);
  session.state.macros.functionKeyStrings = strings;
}

}  // namespace corvane
