// corvane.dir in the shared capture slot: opened (initialised when it has no marker),
// read and written a record at a time. The file is held whole, and each record written
// replaces it whole (WholeRecordFile): a failure or a crash never leaves a part.
#pragma once
#include "dialing/dial_entry.h"
#include "session/session.h"

namespace corvane {

// A corvane.dir without its marker is kept here before it is initialised again.
inline constexpr const char* kDamagedDirectoryName = "corvane.dir.bak";

// Closes the slot (and with it a capture in progress), opens corvane.dir in it,
// creating it when missing, and initialises it in full when record 1 lacks the marker;
// a damaged file (not empty) is kept as corvane.dir.bak first, and a message line says
// so. A failure goes to the error handler (the file as it was, the capture reopened),
// and Resume is thrown to where the program goes on.
void openDirectoryFile(Session& session);

// A record of the open directory file. A record past the end of a short file reads as
// a fresh entry (records 5 on) or an empty text (records 1 to 4).
DialEntry readDirectoryRecord(Session& session, long record);
void writeDirectoryRecord(Session& session, long record, const DialEntry& entry);

// Record 1, records 2 to 4 from the dialing values in use (the modem command "ATDT"
// when it is empty), then fresh entries first..last (none when first > last), in one
// replacement of the file; a short file is filled out to its 64 records.
void initializeDirectory(Session& session, int first, int last);

}  // namespace corvane
