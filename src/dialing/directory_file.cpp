#include "dialing/directory_file.h"

#include <algorithm>

#include "session/defaults_table.h"
#include "session/file_slots.h"

namespace corvane {

namespace {

File& directoryFile(Session& session) {
  if (!session.captureSlot) fail(ErrorCondition::BadFileNumber, "corvane.dir is not open");
  return *session.captureSlot;
}

}  // namespace

void openDirectoryFile(Session& session) {
  closeSlot(session.captureSlot);
  session.captureSlot = session.platform.files().open(kDirectoryFileName, OpenMode::Records);
  const DialEntry header = readDirectoryRecord(session, 1);
  if (header.name.compare(0, 10, kFileMarker) != 0) initializeDirectory(session, 1, kDirectoryEntries);
}

DialEntry readDirectoryRecord(Session& session, long record) {
  File& file = directoryFile(session);
  if (record > file.recordCount()) return record >= recordOfEntry(1) ? freshEntry() : textRecord("");
  return decodeRecord(file.readRecord(record));
}

void writeDirectoryRecord(Session& session, long record, const DialEntry& entry) {
  directoryFile(session).writeRecord(record, encodeRecord(entry));
}

void initializeDirectory(Session& session, int first, int last) {
  DialingState& dialing = session.state.dialing;
  writeDirectoryRecord(session, 1, headerRecord());
  if (dialing.modemCommand.empty()) dialing.modemCommand = "ATDT";
  writeDirectoryRecord(session, kModemCommandRecord, textRecord(dialing.modemCommand));
  writeDirectoryRecord(session, kPlusPrefixRecord, textRecord(dialing.longDistancePlus));
  writeDirectoryRecord(session, kMinusPrefixRecord, textRecord(dialing.longDistanceMinus));
  for (int entry = std::max(first, 1); entry <= std::min(last, kDirectoryEntries); ++entry)
    writeDirectoryRecord(session, recordOfEntry(entry), freshEntry());
}

}  // namespace corvane
