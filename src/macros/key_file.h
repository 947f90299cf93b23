// corvane.key: the 40 function-key strings as 128-byte records behind a marker record,
// read at start-up and rewritten a key at a time by the key directory.
#pragma once
#include <cstddef>
#include <memory>

#include "session/session.h"

namespace corvane {

inline constexpr const char* kKeyFileName = "corvane.key";
// A damaged corvane.key is kept here before it is initialised again.
inline constexpr const char* kDamagedKeyFileName = "corvane.key.bak";
inline constexpr int kFunctionKeyCount = 40;
inline constexpr int kKeyFileRecords = kFunctionKeyCount + 1;
// Bytes 1-126 of a key's record hold its text, bytes 127-128 its length.
inline constexpr std::size_t kKeyTextRoom = 126;

// Record n + 1 for a key whose string is `text`: the text cut or filled with spaces to
// 126 bytes, then its length as a 16-bit little-endian number.
Bytes keyRecordBytes(ByteView text);
// The string a key's record holds: as many bytes as its length says. A length that is
// negative or above 126 cannot have been written by the program and reads as empty.
Bytes keyRecordString(ByteView record);

// The file of a marker record and 40 empty keys.
Bytes initialKeyFileBytes();

// What was found in corvane.key.
enum class KeyFileOutcome {
  Read,          // a file with its marker
  Initialised,   // none, or an empty one: a new file was written
  DamagedKept,   // one without its marker: kept as corvane.key.bak, and a new file written
};

// The key file in the current directory, held whole and replaced whole at each record
// written (WholeRecordFile): created when missing, and initialised (marker and 40 empty
// keys) when its first record lacks the marker, a damaged one kept as corvane.key.bak.
std::unique_ptr<File> openKeyFile(Session& session);
// Record n + 1 rewritten for key n (1 to 40).
void writeKeyRecord(File& file, int n, ByteView text);
// Record n + 1 as stored; a record past the end of a short file reads as an empty key.
Bytes readKeyRecord(File& file, int n);

// Start-up: every function-key string from the file, which is only read (a file the
// user may read but not write loads all the same). One that is not there, is empty or
// lacks its marker leaves the keys empty and is initialised as by openKeyFile; a failure
// to do so is thrown after the keys were emptied. A failure to read is thrown with the
// strings as they were.
KeyFileOutcome loadKeyFile(Session& session);

}  // namespace corvane
