// The bytes of the line through the incoming path and the emulation (ANSI, VT52 or
// VT220, switched now and then as Alt-O would), chunk by chunk as the input cuts them. After
// every chunk the cursor stays on the screen, the print buffer within its 255 bytes and
// the sequence being read within its bounds.
#include "emulation/classic_terminal.h"
#include "emulation/escape_interpreter.h"
#include "emulation/switched_terminal.h"
#include "fuzz_input.h"
#include "memory_file_system.h"
#include "platform/headless/headless_platform.h"
#include "program/incoming.h"
#include "program/wiring.h"
#include "session/resume.h"
#include "session/session.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::uint8_t setup = input.byte();
  fuzz::MemoryFileSystem files;
  HeadlessPlatform platform(files);
  platform.line().openLine("COM1:9600,N,8,1");
  Session session(platform, (setup & 1) ? Edition::earlier() : Edition::current());
  wireSession(session);
  SessionState& state = session.state;
  platform.printers().setPrinterWidth("LPT1:", 1 + (setup >> 1) % 255);
  session.defaults.printPort = "LPT1:";
  const bool earlier = (setup & 1) != 0;
  state.terminalType = (setup & 2) ? TerminalType::Vt52 : (setup & 16) && !earlier ? TerminalType::Vt220 : TerminalType::Ansi;
  state.splitScreenOn = (setup & 4) != 0;
  state.splitColumn = 40;
  const bool switchTypes = (setup & 8) != 0;

  while (!input.empty()) {
    Bytes chunk = input.chunk();
    if (switchTypes && !chunk.empty() && static_cast<unsigned char>(chunk[0]) == 0xFF) session.emulation->cycleTerminalType();
    platform.remote().deliverNow(chunk);
    try {
      processIncoming(session);
    } catch (const Resume&) {
      // A printer buffer past 255 bytes sends the program back to the terminal loop.
    } catch (const HeadlessScriptEnded&) {
      break;
    }
    const Screen& screen = platform.screen();
    FUZZ_CHECK(screen.cursorRow() >= 1 && screen.cursorRow() <= Screen::kRows);
    FUZZ_CHECK(screen.cursorColumn() >= 1 && screen.cursorColumn() <= screen.width());
    FUZZ_CHECK(state.printBuffer.size() <= 255);
    // The earlier edition's display reads no sequences.
    if (const auto* engine = dynamic_cast<const SwitchedTerminal*>(session.emulation.get())) {
      const EscapeCommand& command = engine->classic().parser().command();
      FUZZ_CHECK(command.textLength <= kMaxParameterText);
      FUZZ_CHECK(command.count >= 1 && command.count <= kMaxParameters);
      for (const int v : command.values) FUZZ_CHECK(v >= 0 && v <= kMaxParameterValue);
    }
  }
  return 0;
}
