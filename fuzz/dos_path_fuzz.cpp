// DOS names and patterns from any text: turned into Linux paths (or refused as bad
// names), split into directory and name pattern, and matched against a name, all
// without touching the disk.
#include "fuzz_input.h"
#include "platform/dos_path.h"
#include "platform/failure.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const Bytes name = input.chunk();
  const Bytes other = input.rest();
  try {
    const std::string path = linuxPath(name);
    FUZZ_CHECK(!path.empty());
    FUZZ_CHECK(path.find('\0') == std::string::npos);
    FUZZ_CHECK(path.find('\\') == std::string::npos);
  } catch (const Failure& f) {
    FUZZ_CHECK(f.condition() == ErrorCondition::BadFileName);
  }
  (void)hasWildcards(name);
  try {
    const DosPattern pattern = splitPattern(name);
    FUZZ_CHECK(pattern.directory.find('\0') == std::string::npos);
    (void)matchesPattern(pattern.namePattern, other);
  } catch (const Failure& f) {
    FUZZ_CHECK(f.condition() == ErrorCondition::BadFileName);
  }
  // Matching is the same whatever the case of either side.
  FUZZ_CHECK(matchesPattern(name, other) == matchesPattern(toUpper(name), toUpper(other)));
  FUZZ_CHECK(sameDosName(name, other) == sameDosName(other, name));
  FUZZ_CHECK(sameDosName(name, toUpper(name)));
  const Bytes directory = dosDirectoryText("/" + other);
  FUZZ_CHECK(directory.find('/') == Bytes::npos);
  return 0;
}
