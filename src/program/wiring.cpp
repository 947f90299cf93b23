/*
 * Fits a session with the display engine of its edition, the incoming path, the command-key
 * dispatch and, where rows are wanted, a scrollback.
 */
#include "program/wiring.h"

#include "emulation/plain_display.h"
#include "emulation/session_terminal.h"
#include "emulation/switched_terminal.h"
#include "program/command_keys.h"
#include "program/incoming.h"

namespace corvane {

void wireSession(Session& session) {
  if (session.edition.plainDisplay) {
    session.emulation = std::make_unique<InSession<PlainDisplay>>(session);
  } else {
    session.emulation = std::make_unique<InSession<SwitchedTerminal>>(session);
  }
  session.terminalSteps.processIncoming = processIncoming;
  session.terminalSteps.dispatchCommandKey = dispatchCommandKey;
  const std::size_t rows = session.commandLine.scrollbackRows.value_or(Scrollback::kDefaultRows);
  if (session.edition.scrollback && rows > 0) {
    session.scrollback = std::make_unique<Scrollback>(rows);
    // The hook holds a bare pointer to the store, so the store must outlive any scrolling of the
    // screen.
    session.screen().setScrolledOff([store = session.scrollback.get()](std::span<const Screen::Code> row) { store->add(row); });
  }
}

}  // namespace corvane
