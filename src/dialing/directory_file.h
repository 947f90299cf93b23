// corvane.dir in the shared capture slot: opened (initialised when it has no marker),
// read and written a record at a time.
#pragma once
#include "dialing/dial_entry.h"
#include "session/session.h"

namespace corvane {

// Closes the slot (and with it a capture in progress), opens corvane.dir in it,
// creating it when missing, and initialises it in full when record 1 lacks the marker.
void openDirectoryFile(Session& session);

// A record of the open directory file. A record past the end of a short file reads as
// a fresh entry (records 5 on) or an empty text (records 1 to 4).
DialEntry readDirectoryRecord(Session& session, long record);
void writeDirectoryRecord(Session& session, long record, const DialEntry& entry);

// Record 1, records 2 to 4 from the dialing values in use (the modem command "ATDT"
// when it is empty), then fresh entries first..last (none when first > last).
void initializeDirectory(Session& session, int first, int last);

}  // namespace corvane
