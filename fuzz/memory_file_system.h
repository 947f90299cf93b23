// A file system held in memory for the fuzz targets: no disk, no current directory to
// leave behind, a fresh one for every input. Names are DOS names compared as DOS
// compares them (drive dropped, "\" and "/" alike, letters in either case); there is one
// flat directory.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "platform/files.h"

namespace corvane::fuzz {

class MemoryFileSystem : public FileSystem {
 public:
  // The contents of a file, creating it (empty) if need be.
  Bytes& contents(ByteView dosName);
  void put(ByteView dosName, ByteView bytes) { contents(dosName) = Bytes(bytes); }

  std::unique_ptr<File> open(ByteView dosName, OpenMode mode) override;
  void replaceWhole(ByteView dosName, ByteView bytes) override;
  void remove(ByteView dosName) override;
  bool exists(ByteView dosName) override;
  std::vector<Bytes> list(ByteView pattern) override;
  int changeDirectory(ByteView path) override;
  int currentDirectory(ByteView drive, Bytes& answer) override;

 private:
  // The name a file is kept under: its Linux path, upper case.
  static Bytes key(ByteView dosName);

  std::map<Bytes, Bytes> files_;
};

}  // namespace corvane::fuzz
