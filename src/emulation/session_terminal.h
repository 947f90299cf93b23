// The terminal emulation's host in a session: its state, screen and line, the colour
// and printer settings, row 25 and the error handler.
#pragma once
#include "emulation/emulation_host.h"
#include "session/session.h"

namespace corvane {

// Made where the emulation's operations are called, for that call:
//   printoutOn(SessionTerminal(session).terminal(), PrintRequester::User);
class SessionTerminal : public EmulationHost {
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
  RemotePrinting& remotePrinting() override;
  Micros now() override;
  void remotePrintLimitReached() override;

 private:
  Session& session_;
  Terminal terminal_;
};

// An engine (ClassicTerminal, PlainDisplay) at work for a session, the session its
// host, in one object the session owns:
//   session.emulation = std::make_unique<InSession<ClassicTerminal>>(session);
template <typename Engine>
class InSession final : private SessionTerminal, public Engine {
 public:
  // The host is the first base, made before the engine that keeps it.
  explicit InSession(Session& session) : SessionTerminal(session), Engine(SessionTerminal::terminal()) {}
};

}  // namespace corvane
