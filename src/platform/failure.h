// The one exception type every platform operation throws: a failure kind with its number.
#pragma once
#include <stdexcept>
#include <string>

namespace corvane {

// Failure kinds; the value is the number the non-recoverable message shows.
enum class ErrorCondition : int {
  IllegalFunctionCall = 5,
  StringTooLong = 15,
  DeviceTimeout = 24,
  OutOfPaper = 27,
  BadFileNumber = 52,
  FileNotFound = 53,
  DeviceIoError = 57,
  DiskFull = 61,
  InputPastEnd = 62,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  CommBufferOverflow = 69,
  DiskWriteProtected = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
};

inline int conditionNumber(ErrorCondition c) { return static_cast<int>(c); }

class Failure : public std::runtime_error {
 public:
  Failure(ErrorCondition condition, const std::string& detail, int systemError = 0)
      : std::runtime_error(detail), condition_(condition), systemError_(systemError) {}
  ErrorCondition condition() const { return condition_; }
  int number() const { return conditionNumber(condition_); }
  // The errno value behind the failure, where the system gave one (0: none known).
  int systemError() const { return systemError_; }

 private:
  ErrorCondition condition_;
  int systemError_;
};

[[noreturn]] inline void fail(ErrorCondition c, const std::string& detail, int systemError = 0) {
  throw Failure(c, detail, systemError);
}

// Maps an errno value of a file operation to the condition the program reports.
ErrorCondition fileErrorCondition(int errnoValue);

}  // namespace corvane
