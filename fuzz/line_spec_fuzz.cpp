// The line specification ("COM1:300,E,7,1,CS,DS") from any text: parsed into values in
// their ranges, or refused as a bad file name.
#include "fuzz_input.h"
#include "platform/failure.h"
#include "platform/line_spec.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const Bytes text = input.rest();
  LineSpec spec;
  try {
    spec = parseLineSpec(text);
  } catch (const Failure& f) {
    FUZZ_CHECK(f.condition() == ErrorCondition::BadFileName);
    return 0;
  }
  FUZZ_CHECK(spec.baud > 0);
  FUZZ_CHECK(Bytes("EONMS").find(spec.parity) != Bytes::npos);
  FUZZ_CHECK(spec.dataBits >= 4 && spec.dataBits <= 8);
  FUZZ_CHECK(spec.stopBits >= 1 && spec.stopBits <= 2);
  FUZZ_CHECK(spec.ctsWaitMs >= 0 && spec.dsrWaitMs >= 0);
  FUZZ_CHECK(spec.builtInModem == spec.devicePath.empty());  // the built-in modem has no device
  FUZZ_CHECK(spec.devicePath.find('\0') == std::string::npos);
  return 0;
}
