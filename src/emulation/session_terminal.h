// The terminal emulation's host in a session: its state, screen and line, the colour
// and printer settings, row 25 and the error handler.
#pragma once
#include "emulation/emulation_host.h"
#include "session/session.h"

namespace corvane {

// Made where the emulation is called, for that call:
//   SessionTerminal here(session); interpretEscape(here.terminal(), c);
class SessionTerminal final : public EmulationHost {
 public:
  explicit SessionTerminal(Session& session)
      : session_(session), terminal_{session.state, session.screen(), session.line(), *this} {}
  SessionTerminal(const SessionTerminal&) = delete;
  SessionTerminal& operator=(const SessionTerminal&) = delete;

  Terminal& terminal() { return terminal_; }

  ColourSettings colourSettings() override;
  void drawStatusRow() override;
  PrinterEchoSettings printerEcho() override;
  Printers& printers() override;
  std::unique_ptr<PrinterOutput>& printerSlot() override;
  void reportPrinterFailure(const Failure& failure) override;

 private:
  Session& session_;
  Terminal terminal_;
};

}  // namespace corvane
