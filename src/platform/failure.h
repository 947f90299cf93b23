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

  // The serial line is gone (the device hung up or went away, the modem's connection
  // was closed): a DeviceIoError after which the line carries nothing more until it is
  // opened again. Other faults of a device may pass.
  static Failure lineLost(const std::string& detail) {
    Failure failure(ErrorCondition::DeviceIoError, detail);
    failure.lineLost_ = true;
    return failure;
  }
  bool lineLost() const { return lineLost_; }

 private:
  ErrorCondition condition_;
  int systemError_;
  bool lineLost_ = false;
};

[[noreturn]] inline void fail(ErrorCondition c, const std::string& detail, int systemError = 0) {
  throw Failure(c, detail, systemError);
}
[[noreturn]] inline void failLineLost(const std::string& detail) { throw Failure::lineLost(detail); }

// Maps an errno value of a file operation to the condition the program reports.
ErrorCondition fileErrorCondition(int errnoValue);

}  // namespace corvane
