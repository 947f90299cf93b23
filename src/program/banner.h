// The start-up banner box and the command summary (Home).
#pragma once
#include "session/session.h"

namespace corvane {

void drawBanner(Session& session);
void showCommandSummary(Session& session);

}  // namespace corvane
