/*
 * Turns DOS names into Linux paths, matches file names against patterns, and finds names on disk
 * whatever their letter case. linuxPath and splitPattern work on text alone: withoutDrive checks
 * and cuts the drive, then joinNames rebuilds the path with single slashes. Only "/" separates
 * names in the result, which is the form findExisting and pathForWriting take, and those two do
 * look at the disk. Patterns and lookups fold case through the same function, upper.
 */
#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/failure.h"

namespace corvane {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Only a-z change, whatever the locale, so bytes above 127 have to match exactly.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

[[noreturn]] void badName(ByteView name, const char* why) {
  fail(ErrorCondition::BadFileName, "bad file name \"" + Bytes(name) + "\": " + why);
}

// The text after the drive prefix, which must be one letter and ":" when there is one.
// Trailing blanks go, as DOS pads names with blanks and so never sees them.
ByteView withoutDrive(ByteView name) {
  if (name.find('\0') != ByteView::npos) badName(name, "NUL byte");
  std::size_t colon = name.find(':');
  ByteView rest = name;
  if (colon != ByteView::npos) {
    // The position is tested first, so name[0] is read only when a character stands before the
    // colon. "AB:X" fails with its colon at 2, "A:B:X" on its second colon.
    if (colon != 1 || !isLetter(name[0]) || name.find(':', 2) != ByteView::npos) badName(name, "not a drive");
    rest = name.substr(2);
  }
  std::size_t last = rest.find_last_not_of(' ');
  return last == ByteView::npos ? ByteView{} : rest.substr(0, last + 1);
}

std::string joinNames(ByteView rest) {
  std::string out = (!rest.empty() && isSeparator(rest[0])) ? "/" : "";
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && isSeparator(rest[i])) ++i;
    std::size_t start = i;
    while (i < rest.size() && !isSeparator(rest[i])) ++i;
    if (i == start) continue;
    if (!out.empty() && out.back() != '/') out += '/';
    out.append(rest.substr(start, i - start));
  }
  return out;
}

std::string joinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// i counts the characters of part matched so far. A "?" at the end of part uses up nothing, so
// "LETTER?" matches "LETTER" with i left at 6, while a letter in the pattern there fails.
bool matchPart(ByteView pattern, ByteView part) {
  std::size_t i = 0;
  for (char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      if (i < part.size()) ++i;
      continue;
    }
    if (i >= part.size() || upper(p) != upper(part[i])) return false;
    ++i;
  }
  return i == part.size();
}

// "NAME" and "NAME." both give an empty extension, so a pattern "*." matches just as "*" does.
std::pair<ByteView, ByteView> splitAtLastDot(ByteView name) {
  std::size_t dot = name.rfind('.');
  if (dot == ByteView::npos) return {name, ByteView{}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::optional<std::string> entryIgnoringCase(const std::string& directory, const std::string& name) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* entry = ::readdir(dir)) {
    std::string candidate = entry->d_name;
    // readdir returns entries in no set order; keeping the smallest match makes the answer
    // independent of it.
    if (sameDosName(candidate, name) && (!best || candidate < *best)) best = candidate;
  }
  ::closedir(dir);
  return best;
}

}  // namespace

std::string linuxPath(ByteView dosName) {
  ByteView rest = withoutDrive(dosName);
  if (rest.empty()) badName(dosName, "no name");
  return joinNames(rest);
}

bool hasWildcards(ByteView dosName) { return dosName.find_first_of("*?") != ByteView::npos; }

DosPattern splitPattern(ByteView pattern) {
  ByteView rest = withoutDrive(pattern);
  std::size_t last = rest.find_last_of("\\/");
  if (last == ByteView::npos) return {"", Bytes(rest)};
  // The separator stays with the directory part, so "\*.TXT" gives "/" and not "", which would
  // mean the current directory.
  return {joinNames(rest.substr(0, last + 1)), Bytes(rest.substr(last + 1))};
}

bool matchesPattern(ByteView namePattern, ByteView fileName) {
  auto [patternName, patternExtension] = splitAtLastDot(namePattern);
  auto [name, extension] = splitAtLastDot(fileName);
  return matchPart(patternName, name) && matchPart(patternExtension, extension);
}

bool sameDosName(ByteView a, ByteView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

Bytes dosDirectoryText(const std::string& absolutePath) {
  Bytes out;
  for (char c : absolutePath) {
    if (c != '/') out += c;
    else if (!out.empty()) out += '\\';
  }
  if (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

std::optional<std::string> findExisting(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::string resolved = path[0] == '/' ? "/" : "";
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    std::size_t start = i;
    while (i < path.size() && path[i] != '/') ++i;
    if (i == start) continue;
    std::string name = path.substr(start, i - start);
    struct stat st;
    // lstat does not follow a link, so a link whose target is missing still counts as existing.
    // The directory is searched only when the name as written is not found.
    if (::lstat(joinPath(resolved, name).c_str(), &st) != 0) {
      std::optional<std::string> found = entryIgnoringCase(resolved, name);
      if (!found) return std::nullopt;
      name = *found;
    }
    resolved = joinPath(resolved, name);
  }
  return resolved;
}

std::string pathForWriting(const std::string& path) {
  if (std::optional<std::string> existing = findExisting(path)) return *existing;
  std::size_t slash = path.rfind('/');
  // With no slash, or only a leading one, there is no directory name whose case could differ.
  if (slash == std::string::npos || slash == 0) return path;
  std::optional<std::string> directory = findExisting(path.substr(0, slash));
  if (!directory) return path;
  return joinPath(*directory, path.substr(slash + 1));
}

}  // namespace corvane
