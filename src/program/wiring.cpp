#include "program/wiring.h"

#include "program/command_keys.h"
#include "program/incoming.h"

namespace corvane {

void wireTerminalSteps(Session& session) {
  session.terminalSteps.processIncoming = processIncoming;
  session.terminalSteps.dispatchCommandKey = dispatchCommandKey;
}

}  // namespace corvane
