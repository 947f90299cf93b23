// An Alt-key set file from any bytes, loaded with Alt-I through the terminal loop as
// the user would: the ten Alt-digit strings each stay within 50 bytes, and the program
// goes on.
#include "fuzz_input.h"
#include "macros/alt_key_entry.h"
#include "memory_file_system.h"
#include "platform/headless/headless_platform.h"
#include "platform/scan_codes.h"
#include "program/startup.h"
#include "program/terminal_loop.h"
#include "program/wiring.h"
#include "session/program_end.h"
#include "session/session.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  fuzz::MemoryFileSystem files;
  files.put("SET.ALT", input.rest());
  HeadlessPlatform platform(files);
  Session session(platform, Edition::current());
  wireSession(session);
  try {
    runStartup(session);
    platform.keys().pressNow(Key::scan(scan::AltI));
    platform.keys().typeNow("SET.ALT\r");
    TerminalLoop(session).run();
  } catch (const HeadlessScriptEnded&) {
  } catch (const ProgramExit&) {
    FUZZ_CHECK(false);  // loading a set never ends the program
  }
  for (const Bytes& s : session.state.macros.tempAltStrings) FUZZ_CHECK(s.size() <= kAltKeyLength);
  return 0;
}
