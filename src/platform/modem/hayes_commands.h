// The built-in modem's command set: a command line ("AT..." up to CR) run command by
// command against the modem's settings and registers, and the result codes in words
// or digits. Dialing, going on line and hanging up are the modem's to do.
#pragma once
#include <array>
#include <optional>

#include "platform/bytes.h"

namespace corvane {

enum class ModemResult : std::uint8_t { Ok, Connect, Ring, NoCarrier, Error, NoDialtone, Busy, NoAnswer };

struct ModemSettings {
  static constexpr int kRegisters = 38;
  // Registers the modem uses: the escape character, CR, LF and backspace, the wait for
  // the dial tone (no dial answers sooner) and for a connection in seconds, the escape
  // guard time in 1/50 s.
  static constexpr int kEscapeCharacter = 2, kCarriageReturn = 3, kLineFeed = 4, kBackspace = 5,
                       kDialToneWait = 6, kConnectWait = 7, kGuardTime = 12;

  ModemSettings() { reset(); }
  void reset();  // ATZ: echo, words, results on, the registers' factory values

  bool echo = true;
  bool verbose = true;
  bool quiet = false;
  std::array<int, kRegisters> registers{};
};

// The text a result is sent as (empty with results off): "\r\nCONNECT 2400\r\n" in
// words, "1\r" in digits.
Bytes resultText(ModemResult result, const ModemSettings& settings, long speed = 0);

class ModemActions {
 public:
  // ATD: the dial text (a host name or address, an optional ":port").
  virtual void dial(ByteView target) = 0;
  virtual void hangUp() = 0;
  // ATO: false when there is no connection to go back to.
  virtual bool resumeConnection() = 0;

 protected:
  ~ModemActions() = default;
};

struct CommandOutcome {
  Bytes information;  // ATI, ATSn? answers, sent before the result
  // None: a dial or ATO took the line over and gives its own result.
  std::optional<ModemResult> result;
};

// `line` is the command line after "AT", without its CR.
CommandOutcome runCommands(ByteView line, ModemSettings& settings, ModemActions& actions);

}  // namespace corvane
