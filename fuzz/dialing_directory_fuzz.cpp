// corvane.dir from any bytes: each record decoded into an entry whose text fields keep
// their widths and that encodes back to the same entry, its line settings, stripping and
// pacing taken as dialing takes them; then the directory shown with Alt-D and its pages
// turned, as the user would.
#include "dialing/dial_entry.h"
#include "dialing/place_call.h"
#include "fuzz_input.h"
#include "memory_file_system.h"
#include "platform/failure.h"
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
  const Bytes file = input.rest();

  for (std::size_t at = 0; at < file.size(); at += kRecordSize) {
    const DialEntry entry = decodeRecord(ByteView(file).substr(at, kRecordSize));
    FUZZ_CHECK(entry.name.size() == kNameWidth && entry.phone.size() == kPhoneWidth);
    FUZZ_CHECK(entry.baud.size() == kBaudWidth && entry.stripText.size() == kStripTextWidth);
    FUZZ_CHECK(entry.pacing.size() == kPacingWidth);
    FUZZ_CHECK(decodeRecord(encodeRecord(entry)) == entry);
    FUZZ_CHECK(entry.number().size() <= kPhoneWidth);
    (void)entryCommParams(entry);
    (void)entryPacingText(entry);
    StripTable table;
    try {
      applyEntryStripping(table, entry);
    } catch (const Failure&) {
    }
    FUZZ_CHECK(table.count >= 0 && table.count <= 3);
  }

  fuzz::MemoryFileSystem files;
  files.put(kDirectoryFileName, file);
  HeadlessPlatform platform(files);
  Session session(platform, Edition::current());
  wireSession(session);
  try {
    runStartup(session);
    platform.keys().pressNow(Key::scan(scan::AltD));
    for (int page = 0; page < 4; ++page) platform.keys().pressNow(Key::scan(scan::PgDn));
    TerminalLoop(session).run();
  } catch (const HeadlessScriptEnded&) {
  } catch (const ProgramExit&) {
    FUZZ_CHECK(false);  // showing the directory never ends the program
  }
  return 0;
}
