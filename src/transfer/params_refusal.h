// After the file prompt refused a transfer for the line's data bits: the line
// parameters menu from its "Present parameters:" display on.
#pragma once
#include "core/session.h"

namespace corvane {

void showParamsAfterRefusal(Session& session);

}  // namespace corvane
