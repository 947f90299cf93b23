// corvane.key from any bytes, read at start-up by record: every function-key string
// read fits its record's 126 bytes, and a record the program writes reads back as the
// string it was written for; a file without the marker reads as 40 empty keys.
#include "fuzz_input.h"
#include "macros/key_file.h"
#include "memory_file_system.h"
#include "platform/failure.h"
#include "platform/headless/headless_platform.h"
#include "session/defaults_table.h"
#include "session/session.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const Bytes text = input.chunk();
  const Bytes record = input.take(kRecordSize);
  const Bytes file = input.rest();

  // One record alone, and one the program writes.
  FUZZ_CHECK(keyRecordString(record).size() <= kKeyTextRoom);
  const Bytes written = keyRecordBytes(text);
  FUZZ_CHECK(written.size() == kRecordSize);
  FUZZ_CHECK(keyRecordString(written) == text.substr(0, kKeyTextRoom));

  fuzz::MemoryFileSystem files;
  files.put(kKeyFileName, file);
  HeadlessPlatform platform(files);
  Session session(platform, Edition::current());
  try {
    loadKeyFile(session);
  } catch (const Failure&) {
    return 0;  // a file that cannot be read is the caller's to report
  }
  // A file without the marker was initialised first: 40 empty keys.
  const bool hadMarker = file.compare(0, 10, kFileMarker) == 0;
  for (const Bytes& s : session.state.macros.functionKeyStrings) {
    FUZZ_CHECK(s.size() <= kKeyTextRoom);
    FUZZ_CHECK(hadMarker || s.empty());
  }
  return 0;
}
