// The session log (--log FILE): everything received for the whole run, appended to a
// file as it arrives. Each chunk is one write(2) straight to the descriptor, nothing is
// held in the program between chunks, so a program killed outright has lost nothing it
// showed. With timestamps each line begins with the local time to the millisecond.
#pragma once
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "platform/bytes.h"

namespace corvane {

// The time stamp that begins a line: "2026-12-26T10:15:02.123 " (local time).
Bytes logTimestamp(const timespec& when);

class SessionLog {
 public:
  // Opens `path` for appending, created (mode 0666 less the umask) when missing. Throws
  // std::runtime_error with the reason ("cannot open log 'x': Permission denied").
  SessionLog(const std::string& path, bool timestamps);
  // For tests: the time of day each line is stamped with.
  void setTimeSource(std::function<timespec()> now) { now_ = std::move(now); }
  ~SessionLog();
  SessionLog(const SessionLog&) = delete;
  SessionLog& operator=(const SessionLog&) = delete;

  // Appends the chunk. The first failure stops the log and is answered once, with its
  // reason ("write x: No space left on device"); afterwards nothing is written and
  // nothing answered.
  std::optional<std::string> write(ByteView chunk);
  bool stopped() const { return fd_ < 0; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool timestamps_;
  bool atLineStart_ = true;
  int fd_ = -1;
  std::function<timespec()> now_;
};

}  // namespace corvane
