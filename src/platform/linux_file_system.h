// The real file system: DOS names (see dos_path.h) over POSIX descriptors. Writes go
// straight to the descriptor, so a failure shows at the write (or, where the kernel
// holds it back, at close); nothing is buffered here.
#pragma once
#include "platform/files.h"

namespace corvane {

// Names are found case-insensitively for every mode: opening "LOG.TXT" for appending
// appends to an existing log.txt; only a file that does not exist yet gets the name as
// written. Names holding "*" or "?" are refused with BadFileName.
// On an open file: read and readRecord need Input or Records, write needs Output,
// Append or Records, writeRecord Output or Records; anything else, a record number below
// 1 or a record longer than 128 bytes is IllegalFunctionCall; using a closed file is
// BadFileNumber.
// list() gives regular files only and leaves out names starting with "." (the hidden
// files of Linux), sorted ignoring case.
// changeDirectory() answers as DOS does: 0 done, 3 path not found (also for a name that
// is no valid path), 5 access denied (EACCES, EPERM), 21 drive not ready (EIO), 31 any
// other failure. currentDirectory() answers 0, 15 for a drive text that does not start
// with a letter, 3 when the current directory has been removed, 31 for other failures.
class LinuxFileSystem : public FileSystem {
 public:
  std::unique_ptr<File> open(ByteView dosName, OpenMode mode) override;
  // Written to ".NAME.new" beside the file, flushed to the disk (fsync), renamed over
  // the old file, and the directory flushed. The new file keeps the old one's
  // permissions (and owner, where the process may give it); a link stays a link, the
  // file it names is replaced. Failures name the file: "write corvane.def: No space left
  // on device". A second program saving the same file at that moment is refused
  // (DiskNotReady, "Device or resource busy").
  void replaceWhole(ByteView dosName, ByteView bytes) override;
  void remove(ByteView dosName) override;
  // False also for a name that is no valid file name; true for anything but a directory.
  bool exists(ByteView dosName) override;
  std::vector<Bytes> list(ByteView pattern) override;
  int changeDirectory(ByteView path) override;
  int currentDirectory(ByteView drive, Bytes& answer) override;
};

}  // namespace corvane
