// The item reader over any text, and each item it gives as a numeric value: every read
// consumes the data or ends it, items stay within 255 bytes, and reading ends.
#include <cmath>

#include "fuzz_input.h"
#include "platform/failure.h"
#include "session/defaults_table.h"
#include "session/item_reader.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  ItemReader reader(input.rest());
  // Each call consumes at least one byte, so there are never more reads than bytes.
  for (std::size_t reads = 0; reads <= size + 1; ++reads) {
    Bytes item;
    try {
      item = reader.next();
    } catch (const Failure& f) {
      if (f.condition() == ErrorCondition::InputPastEnd) {
        FUZZ_CHECK(reader.atEnd());
        return 0;
      }
      FUZZ_CHECK(f.condition() == ErrorCondition::StringTooLong);
      continue;
    }
    FUZZ_CHECK(item.size() <= kMaxItemLength);
    const double value = numericValue(item);
    const std::int16_t whole = wholeNumber(item);
    if (std::isfinite(value) && value >= -32768.0 && value <= 32767.0)
      FUZZ_CHECK(std::fabs(value - whole) <= 0.5);
  }
  FUZZ_CHECK(false);  // the reader never came to the end
  return 0;
}
