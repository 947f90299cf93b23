// The files of a batch protocol: received into a directory under the names the sender
// gave, made safe, never over a file already there; sent from a name or a pattern with
// their names, lengths, times and modes. Each file goes through the file system as it
// comes, never held whole.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "transfer/transfer_files.h"

namespace corvane {

// The name a received file gets from the name sent: its last part only (after the last
// "/" or "\"), without control bytes; "received" for one that is left empty, "." or "..".
Bytes safeFileName(ByteView sent);

// The directory a receive names before "=" ("A:", "A:INCOMING", "B:\DATA\IN"): its Linux
// path, "." for the logged drive's own. FileNotFound when it is no directory.
std::string batchDirectory(ByteView dosName);

// The files a send names before "=" (one name, or a pattern: "*.BIN"), as Linux paths in
// the order of a listing. FileNotFound when there are none.
std::vector<std::string> batchFiles(FileSystem& files, ByteView dosName);

// Files received into a directory. A file already there is left alone: the new one is
// "NAME.1" ("NAME.2", ...) beside it, and `say` tells so; but when the sender asks to
// resume, a shorter file of that name is continued from its length (one as long or
// longer is skipped). A file is cut to the length sent and gets the sender's time at its
// end; a file cut off is kept, and `say` names it.
class BatchFileSink final : public FileSink {
 public:
  BatchFileSink(std::string directory, std::function<void(ByteView)> say);
  ~BatchFileSink();
  BatchFileSink(const BatchFileSink&) = delete;
  BatchFileSink& operator=(const BatchFileSink&) = delete;

  std::optional<long> begin(const FileFacts& facts, bool resume) override;
  void write(ByteView block) override;
  void end() override;
  void abandon() override;  // nothing when no file is open

  // The name the current (or last) file has in the directory.
  const Bytes& localName() const { return localName_; }

 private:
  void closeFile();

  std::string directory_;
  std::function<void(ByteView)> say_;
  int directoryFd_ = -1;
  int fd_ = -1;
  Bytes localName_;
  std::optional<long> size_;
  std::optional<std::int64_t> modified_;
  long written_ = 0;  // the file's length so far
};

// Files sent one after the other, each read where the protocol asks.
class BatchFileSource final : public FileSource {
 public:
  explicit BatchFileSource(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  ~BatchFileSource();
  BatchFileSource(const BatchFileSource&) = delete;
  BatchFileSource& operator=(const BatchFileSource&) = delete;

  std::optional<FileFacts> next() override;
  Bytes read(long offset, std::size_t n) override;

 private:
  std::vector<std::string> paths_;
  std::size_t nextIndex_ = 0;
  int fd_ = -1;
};

}  // namespace corvane
