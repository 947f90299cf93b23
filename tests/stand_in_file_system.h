// A small file system over the current directory for tests, used until the real one is
// in the tree: DOS names with the drive dropped, "\" as "/", existing names found
// case-insensitively, 128-byte records, "*" and "?" patterns on the last name.
#pragma once
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "platform/failure.h"
#include "platform/files.h"

namespace corvane {

// Turns each DOS name into a host path and works on the real disk, relative to the process's
// current directory, which changeDirectory moves for the whole process. split only changes the
// spelling; resolve adds the search that ignores case, for the last name alone, so directory parts
// must be spelled as on disk.
class StandInFileSystem : public FileSystem {
 public:
  std::unique_ptr<File> open(ByteView dosName, OpenMode mode) override {
    auto path = resolve(dosName);
    if (mode == OpenMode::Input && !std::filesystem::is_regular_file(path))
      fail(ErrorCondition::FileNotFound, "no file " + path.string());
    auto flags = std::ios::binary | std::ios::in | std::ios::out;
    if (mode == OpenMode::Input) flags = std::ios::binary | std::ios::in;
    if (mode == OpenMode::Output) flags |= std::ios::trunc;
    // Opening with in and out does not create a missing file, so without this Append and Records
    // could not start a new one.
    if (mode != OpenMode::Input && !std::filesystem::exists(path)) std::ofstream(path, std::ios::binary).flush();
    auto file = std::make_unique<StandInFile>(path, flags);
    if (!*file->stream) fail(ErrorCondition::BadFileName, "cannot open " + path.string());
    if (mode == OpenMode::Append) file->stream->seekp(0, std::ios::end);
    return file;
  }
  void remove(ByteView dosName) override {
    if (!std::filesystem::remove(resolve(dosName))) fail(ErrorCondition::FileNotFound, "no file to remove");
  }
  bool exists(ByteView dosName) override { return std::filesystem::exists(resolve(dosName)); }
  std::vector<Bytes> list(ByteView pattern) override {
    auto path = split(pattern);
    std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::vector<Bytes> names;
    std::error_code ec;
    // With the error code, a directory that cannot be opened gives an empty loop instead of an
    // exception and ends as FileNotFound.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
      if (entry.is_regular_file() && matches(path.filename().string(), entry.path().filename().string()))
        names.push_back(entry.path().filename().string());
    if (names.empty()) fail(ErrorCondition::FileNotFound, "no file matches");
    std::sort(names.begin(), names.end());
    return names;
  }
  int changeDirectory(ByteView path) override { return ::chdir(split(path).c_str()) == 0 ? 0 : 3; }
  int currentDirectory(ByteView drive, Bytes& answer) override {
    if (drive.empty() || !std::isalpha(static_cast<unsigned char>(drive[0]))) return 15;
    // relative_path drops the leading slash, so /home/work is answered as home\work.
    answer = std::filesystem::current_path().relative_path().string();
    std::replace(answer.begin(), answer.end(), '/', '\\');
    return 0;
  }

 private:
  struct StandInFile : File {
    StandInFile(const std::filesystem::path& p, std::ios::openmode flags)
        : stream(std::make_unique<std::fstream>(p, flags)) {}
    Bytes read(std::size_t n) override {
      Bytes out(n, '\0');
      stream->read(out.data(), static_cast<std::streamsize>(n));
      out.resize(static_cast<std::size_t>(stream->gcount()));
      // A read cut short by the end sets the fail bit, and later seeks and writes would do nothing
      // until it is cleared.
      stream->clear();
      return out;
    }
    void write(ByteView bytes) override { stream->write(bytes.data(), static_cast<std::streamsize>(bytes.size())); }
    // Records count from 1. In a file of 300 bytes record 3 starts at 2 * 128 = 256, gets the 44
    // bytes left and is filled with 84 zero bytes.
    Bytes readRecord(long number) override {
      if (number > recordCount()) fail(ErrorCondition::InputPastEnd, "past the last record");
      stream->seekg((number - 1) * static_cast<long>(kRecordSize));
      Bytes out = read(kRecordSize);
      out.resize(kRecordSize, '\0');
      return out;
    }
    void writeRecord(long number, ByteView bytes) override {
      Bytes record(bytes.substr(0, kRecordSize));
      record.resize(kRecordSize, '\0');
      stream->seekp((number - 1) * static_cast<long>(kRecordSize));
      write(record);
    }
    // Rounds up so a partial last record counts: 300 bytes give (300 + 127) / 128 = 3.
    long recordCount() override { return (size() + static_cast<long>(kRecordSize) - 1) / static_cast<long>(kRecordSize); }
    long size() override {
      stream->flush();
      auto here = stream->tellg();
      stream->seekg(0, std::ios::end);
      long n = static_cast<long>(stream->tellg());
      // Reading and writing share one position, so it must go back where it was.
      stream->seekg(here);
      return n;
    }
    void close() override { stream->close(); }
    std::unique_ptr<std::fstream> stream;
  };

  // C:\DIR\A.TXT becomes /DIR/A.TXT and A:B.TXT becomes B.TXT; an empty name or a bare drive
  // becomes the current directory.
  static std::filesystem::path split(ByteView dosName) {
    Bytes name(dosName.size() >= 2 && dosName[1] == ':' ? dosName.substr(2) : dosName);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name.empty() ? std::filesystem::path(".") : std::filesystem::path(name);
  }
  static bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  }
  // An exact spelling wins. When nothing matches, the name comes back as given, and open creates a
  // new file under it.
  static std::filesystem::path resolve(ByteView dosName) {
    auto path = split(dosName);
    if (std::filesystem::exists(path)) return path;
    std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
      if (sameIgnoringCase(entry.path().filename().string(), path.filename().string())) return entry.path();
    return path;
  }
  // "*" and "?" on the whole name, case-insensitively.
  static bool matches(const std::string& pattern, const std::string& name) {
    // star is the place of the last * in the pattern, mark the place in name from which the text
    // after it is being tried.
    std::size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    while (n < name.size()) {
      if (p < pattern.size() && (pattern[p] == '?' || sameIgnoringCase({pattern[p]}, {name[n]}))) {
        ++p, ++n;
      } else if (p < pattern.size() && pattern[p] == '*') {
        star = p++, mark = n;
      } else if (star != std::string::npos) {
        // On a mismatch the last * takes one more character. For *.BAS on a.b.bas the try at the
        // first dot fails at the second, and the one from there succeeds.
        p = star + 1, n = ++mark;
      } else {
        return false;
      }
    }
    while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '.')) ++p;
    // Leftover stars and dots match nothing, so *.* also finds README.
    return p == pattern.size();
  }
};

}  // namespace corvane
