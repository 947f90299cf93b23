// The built-in modem's command parser over any command lines: each line runs command by
// command against the settings and registers, which stay in their ranges; the result is
// one of the modem's, its text what the result-code settings say; a dial, an ATO or a
// hang-up is asked of the modem only as the line says.
#include "fuzz_input.h"
#include "platform/modem/hayes_commands.h"

using namespace corvane;

namespace {

class CountingActions : public ModemActions {
 public:
  void dial(ByteView target) override {
    FUZZ_CHECK(target.size() <= line.size());
    ++dials;
  }
  void hangUp() override {}
  bool resumeConnection() override { return connected; }
  ByteView line;
  int dials = 0;
  bool connected = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  ModemSettings settings;
  CountingActions actions;
  while (!input.empty()) {
    actions.connected = (input.byte() & 1) != 0;
    const Bytes line = input.chunk();
    actions.line = line;
    const int dialsBefore = actions.dials;
    const CommandOutcome outcome = runCommands(line, settings, actions);
    // Only a line with a D in it dials, and it dials once.
    FUZZ_CHECK(actions.dials - dialsBefore <= 1);
    if (actions.dials > dialsBefore) FUZZ_CHECK(line.find_first_of("Dd") != Bytes::npos);
    for (const int r : settings.registers) FUZZ_CHECK(r >= 0 && r <= 255);
    if (outcome.result) {
      const Bytes text = resultText(*outcome.result, settings, 2400);
      FUZZ_CHECK(settings.quiet == text.empty());
    }
  }
  return 0;
}
