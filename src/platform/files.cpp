#include "platform/files.h"

#include "platform/failure.h"

namespace corvane {

Bytes File::readRecords(long first, long count) {
  Bytes out;
  for (long n = first; n < first + count; ++n) {
    try {
      out += readRecord(n);
    } catch (const Failure& failure) {
      if (failure.condition() != ErrorCondition::InputPastEnd) throw;
      break;
    }
  }
  return out;
}

}  // namespace corvane
