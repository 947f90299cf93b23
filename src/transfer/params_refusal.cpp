#include "transfer/params_refusal.h"

#if __has_include("settings/comm_params_menu.h")
#include "settings/comm_params_menu.h"
#define CORVANE_HAS_COMM_PARAMS_MENU 1
#endif

namespace corvane {

void showParamsAfterRefusal(Session& session) {
#ifdef CORVANE_HAS_COMM_PARAMS_MENU
  commParamsMenuFromTransfer(session);
#else
  (void)session;  // the menu comes with the settings commands
#endif
}

}  // namespace corvane
