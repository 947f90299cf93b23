// A Hayes-style modem on the far side of the scripted line, for dialing tests. It
// reads the command lines the program sends ("AT...\r") and answers each with "OK";
// a dial command (a line that starts with ATD: ATDT, ATDP) gets the next of its
// scripted dial results instead ("BUSY", then "CONNECT 1200"). Answers are verbose
// result codes ("\r\nOK\r\n") sent at the line's speed after a short delay. From a dial
// whose result starts with CONNECT the modem is on line: what the program sends is
// data for the remote computer, until "+++" brings it back to commands, answered "OK"
// after the guard time. Lines that do not start with AT get no answer, as on a real
// modem. Kept small: no S-registers, no abort of a dial by a key, no carrier loss.
#pragma once
#include <cstddef>
#include <vector>

#include "platform/headless/scripted_serial_line.h"

namespace corvane {

class HayesModem {
 public:
  // How long after the end of a command line, and of a dial, the answer starts.
  static constexpr Micros kCommandDelay = 50'000;
  static constexpr Micros kDialDelay = 2'000'000;
  // Silence after "+++" before the modem takes commands again.
  static constexpr Micros kEscapeGuard = 1'000'000;

  // Installs itself as the line's responder; removes itself when destroyed.
  explicit HayesModem(ScriptedSerialLine& line);
  ~HayesModem();
  HayesModem(const HayesModem&) = delete;
  HayesModem& operator=(const HayesModem&) = delete;

  // The answers to the dial commands in turn; once they are used up the last one
  // answers every further dial. With none, every dial gets "NO CARRIER".
  void setDialResults(std::vector<Bytes> results) { dialResults_ = std::move(results); }
  // Echo of the characters of command lines as they arrive (off at the start).
  void setEcho(bool on) { echo_ = on; }

  // The command lines received, without their CR, in order.
  const std::vector<Bytes>& commands() const { return commands_; }
  std::size_t dialCount() const { return dials_; }
  bool onLine() const { return onLine_; }
  // Everything sent while on line, "+++" included.
  const Bytes& data() const { return data_; }

 private:
  void received(ByteView bytes, Micros at);
  void command(const Bytes& line, Micros at);
  void answer(ByteView result, Micros at);

  ScriptedSerialLine& line_;
  std::vector<Bytes> dialResults_;
  bool echo_ = false;
  std::vector<Bytes> commands_;
  std::size_t dials_ = 0;
  bool onLine_ = false;
  int pluses_ = 0;
  Bytes pending_;  // the command line under way
  Bytes data_;
};

}  // namespace corvane
