/*
 * Finds a macro key's string by its scan code's offset within a run of consecutive codes.
 */
#include "session/key_string.h"

#include "platform/scan_codes.h"
#include "session/session.h"

namespace corvane {

std::optional<Bytes> keyString(const Session& session, Key key) {
  if (!key.extended) return std::nullopt;
  const KeyMacros& macros = session.state.macros;
  const scan::Code code = key.code;
  if (code >= scan::F1 && code <= scan::F10) return macros.functionKeyStrings[code - scan::F1];
  if (code >= scan::AltF1 && code <= scan::AltF10) return macros.functionKeyStrings[10 + code - scan::AltF1];
  // One test serves two rows of keys: Shift gives indexes 20 to 29 and Ctrl, following without a
  // gap, 30 to 39.
  if (code >= scan::ShiftF1 && code <= scan::CtrlF10) return macros.functionKeyStrings[20 + code - scan::ShiftF1];
  if (code >= scan::Alt1 && code <= scan::Alt0) return macros.tempAltStrings[code - scan::Alt1];
  return std::nullopt;
}

}  // namespace corvane
