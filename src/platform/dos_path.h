// DOS file names on Linux: every drive letter names the same file system, "\" and "/"
// both separate names, an existing file is found case-insensitively, and "*"/"?"
// patterns match as DOS matches 8.3 names (longer names take part too).
#pragma once
#include <optional>
#include <string>

#include "platform/bytes.h"

namespace corvane {

// The Linux path a DOS name stands for: "B:\DATA\X.TXT" -> "/DATA/X.TXT",
// "letters/a.txt" -> "letters/a.txt" (relative to the current directory), "\" -> "/".
// Empty names between separators and blanks at the end are dropped (DOS pads names with
// blanks, so "X.TXT " is X.TXT). BadFileName when the name is empty after its drive, holds a NUL byte, or has a ":" other than one after a single drive letter.
std::string linuxPath(ByteView dosName);

// True when the name holds "*" or "?" (no name of a file to open or delete).
bool hasWildcards(ByteView dosName);

// A listing pattern cut into the directory to read ("" for the current directory,
// "/" for the root) and the pattern for names in it: "B:\DATA\*.TXT" -> "/DATA", "*.TXT".
// The name pattern is empty when the text ends with a separator or a drive.
// BadFileName as for linuxPath (an empty text after the drive is allowed here).
struct DosPattern {
  std::string directory;
  Bytes namePattern;
};
DosPattern splitPattern(ByteView pattern);

// DOS matching, case-insensitive (letters a-z): the name part (before the last ".") and
// the extension are matched separately; "?" matches one character or the end of its
// part, "*" the rest of its part (what follows a "*" in that part is not looked at).
// So "*.TXT" matches "letter.txt", "LETTER?.*" matches "LETTER.DOC" and "letter1.txt",
// "*" and "*." match only names without an extension, and "*.*" matches every name.
// Parts are not cut to 8 and 3 characters, so long names match the same way.
bool matchesPattern(ByteView namePattern, ByteView fileName);

// Case-insensitive equality on the letters a-z, as DOS compares names.
bool sameDosName(ByteView a, ByteView b);

// The current directory in DOS form, without the leading "\":
// "/home/user/letters" -> "home\user\letters", "/" -> "".
Bytes dosDirectoryText(const std::string& absolutePath);

// The file system side. An existing file or directory for a Linux path: each name is
// taken as written when it exists, otherwise the entry that equals it ignoring case (the
// first in byte order when several do). Nothing when some name has no such entry.
std::optional<std::string> findExisting(const std::string& path);

// The path to open for a name that may be new: the existing entry when there is one
// (found as by findExisting), otherwise the directories found that way and the last
// name as written.
std::string pathForWriting(const std::string& path);

}  // namespace corvane
