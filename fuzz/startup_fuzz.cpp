// Start-up with the input as corvane.def, on a file system in memory: whatever the file
// holds, start-up reads it, or rebuilds it, or ends the program with its message; it
// never crashes, and the table it keeps has the entries of the edition.
#include "fuzz_input.h"
#include "memory_file_system.h"
#include "platform/headless/headless_platform.h"
#include "program/startup.h"
#include "session/program_end.h"
#include "session/session.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::uint8_t setup = input.byte();
  fuzz::MemoryFileSystem files;
  files.put("corvane.def", input.rest());
  HeadlessPlatform platform(files);
  const Edition& edition = (setup & 1) ? Edition::earlier() : Edition::current();
  Session session(platform, edition);
  try {
    runStartup(session);
  } catch (const ProgramExit&) {
    return 0;
  } catch (const HeadlessScriptEnded&) {
    return 0;
  }
  FUZZ_CHECK(session.defaults.count == factoryDefaults(edition).count);
  return 0;
}
