#include "dialing/directory_file.h"

#include <algorithm>

#include "platform/failure.h"
#include "platform/idle.h"
#include "session/defaults_table.h"
#include "session/error_handler.h"
#include "session/file_slots.h"
#include "session/screen_text.h"

namespace corvane {

namespace {

// Far more than the 64 records: a longer file is none of the program's.
constexpr std::size_t kLongestDirectoryFile = 1 << 20;
constexpr long kDirectoryRecords = recordOfEntry(kDirectoryEntries);
// The message of a damaged file stands this long before the directory screen covers it.
constexpr Micros kDamagedMessagePause = 2'000'000;

File& directoryFile(Session& session) {
  if (!session.captureSlot) fail(ErrorCondition::BadFileNumber, "corvane.dir is not open");
  return *session.captureSlot;
}

// The file without its marker, kept before it is initialised; the user is told.
void keepDamaged(Session& session, ByteView bytes) {
  session.platform.files().replaceWhole(session.settingsFolder.file(kDamagedDirectoryName), bytes);
  session.platform.speaker().beep();
  printLine(session, "*** corvane.dir was damaged: kept as corvane.dir.bak, a new directory begun");
  Platform& platform = session.platform;
  waitUntil(platform, platform.clock(), platform.clock().now() + kDamagedMessagePause);
}

}  // namespace

void openDirectoryFile(Session& session) {
  closeSlot(session.captureSlot);
  FileSystem& files = session.platform.files();
  std::optional<Bytes> found;
  try {
    found = readIfThere(files, session.settingsFolder.file(kDirectoryFileName), kLongestDirectoryFile);
    const bool marked = found && ByteView(*found).substr(0, 10) == kFileMarker;
    if (!marked && found && !found->empty()) keepDamaged(session, *found);
    session.captureSlot = std::make_unique<WholeRecordFile>(files, session.settingsFolder.file(kDirectoryFileName), found.value_or(Bytes()));
    if (!marked) initializeDirectory(session, 1, kDirectoryEntries);
  } catch (const Failure& failure) {
    // Nothing was changed: the capture it gave way to goes on, and so does the terminal.
    closeSlotQuietly(session.captureSlot);
    const ResumePoint point = handleFailure(session, failure, FailureSite::DirectoryFile);
    attempt(session, FailureSite::DirectoryFile, point, [&] { reopenCapture(session); });
    throw Resume{point};
  }
}

DialEntry readDirectoryRecord(Session& session, long record) {
  File& file = directoryFile(session);
  if (record > file.recordCount()) return record >= recordOfEntry(1) ? freshEntry() : textRecord("");
  return decodeRecord(file.readRecord(record));
}

void writeDirectoryRecord(Session& session, long record, const DialEntry& entry) {
  directoryFile(session).writeRecord(record, encodeRecord(entry));
}

// The records changed in memory and the file replaced once, in full.
void initializeDirectory(Session& session, int first, int last) {
  DialingState& dialing = session.state.dialing;
  File& file = directoryFile(session);
  Bytes records = file.readRecords(1, kDirectoryRecords);
  // A short file is made whole: the records it lacks as they read, fresh.
  for (long r = static_cast<long>(records.size() / kRecordSize) + 1; r <= kDirectoryRecords; ++r)
    records += encodeRecord(r >= recordOfEntry(1) ? freshEntry() : textRecord(""));
  const auto put = [&](long record, const DialEntry& entry) {
    records.replace(static_cast<std::size_t>(record - 1) * kRecordSize, kRecordSize, encodeRecord(entry));
  };
  put(1, headerRecord());
  if (dialing.modemCommand.empty()) dialing.modemCommand = "ATDT";
  put(kModemCommandRecord, textRecord(dialing.modemCommand));
  put(kPlusPrefixRecord, textRecord(dialing.longDistancePlus));
  put(kMinusPrefixRecord, textRecord(dialing.longDistanceMinus));
  for (int entry = std::max(first, 1); entry <= std::min(last, kDirectoryEntries); ++entry)
    put(recordOfEntry(entry), freshEntry());
  file.writeRecords(1, records);
}

}  // namespace corvane
