/*
 * Turns one extended key into either text for the caller to send or a command run on the spot. The
 * dispatcher saves the cursor, tries the keys that have a fixed meaning, then looks the code up in
 * four ranges of macro keys, whose strings live in the session state. Edition flags decide whether
 * some keys do anything. An empty optional means there is nothing to send, whether a command ran
 * or the key was ignored.
 */
#include "core/command_keys.h"

#include "core/banner.h"
#include "core/screen_text.h"
#include "core/small_commands.h"
#include "emulation/escape_interpreter.h"

namespace corvane {

namespace {

namespace scan {
// The macro ranges depend on consecutive codes: 59-68, 84-103, 104-113 and 120-129 are turned into
// string indexes by subtraction.
constexpr std::uint8_t ShiftTab = 15, AltQ = 16, AltW = 17, AltE = 18, AltO = 24, AltA = 30, AltH = 35,
                       AltL = 38, AltX = 45, AltC = 46, AltM = 50, F1 = 59, F10 = 68, Home = 71, Up = 72,
                       Left = 75, Right = 77, Down = 80, Del = 83, ShiftF1 = 84, CtrlF10 = 103,
                       AltF1 = 104, AltF10 = 113, CtrlPrtSc = 114, CtrlEnd = 117, Alt1 = 120, Alt0 = 129,
                       CtrlPgUp = 132;
}  // namespace scan

bool between(std::uint8_t code, std::uint8_t first, std::uint8_t last) { return code >= first && code <= last; }

// The earlier edition sends the console's own cursor codes for Left and Right.
std::optional<Bytes> cursorText(Session& session, std::uint8_t code) {
  const Edition& edition = session.edition;
  const Bytes& prefix = session.state.cursorKeyPrefix;
  switch (code) {
    case scan::Up:
      // An edition without these keys returns nothing, so the key is swallowed rather than sent in
      // another form.
      if (edition.cursorUpDownDelete) return prefix + "A";
      return std::nullopt;
    case scan::Down:
      if (edition.cursorUpDownDelete) return prefix + "B";
      return std::nullopt;
    case scan::Right:
      return edition.lite ? Bytes("\x1c") : prefix + "C";
    case scan::Left:
      return edition.lite ? Bytes("\x1d") : prefix + "D";
  }
  return std::nullopt;
}

}  // namespace

std::optional<Bytes> dispatchCommandKey(Session& session, Key key) {
  SessionState& st = session.state;
  const Edition& edition = session.edition;
  // Done before the key is examined, so the saved position changes even for a key that is then
  // ignored.
  saveCursor(session);
  const std::uint8_t code = key.code;

  switch (code) {
    case scan::AltH:
      if (edition.hangUp) hangUp(session);
      return std::nullopt;
    case scan::Up:
    case scan::Down:
    case scan::Right:
    case scan::Left:
      return cursorText(session, code);
    case scan::Home:
      showCommandSummary(session);
      return std::nullopt;
    case scan::Del:
      if (edition.cursorUpDownDelete) return Bytes("\x7f");
      return std::nullopt;
    case scan::AltO:
      if (edition.emulation) cycleTerminalType(session.state);
      return std::nullopt;
    case scan::AltE:
      toggleEcho(session);
      return std::nullopt;
    case scan::AltM:
      toggleMessages(session);
      return std::nullopt;
    case scan::CtrlPrtSc:
    case scan::CtrlPgUp:
      togglePrintout(session);
      return std::nullopt;
    case scan::AltQ:
      redialCommand(session);
      return std::nullopt;
    case scan::AltX:
      exitCommand(session);
      return std::nullopt;
    case scan::AltL:
      askLoggedDrive(session);
      return std::nullopt;
    case scan::AltC:
      clearScreenCommand(session);
      return std::nullopt;
    case scan::AltW:
      askWidthAlarm(session);
      return std::nullopt;
    case scan::CtrlEnd:
      sendBreakSignal(session);
      return std::nullopt;
    case scan::ShiftTab:
      showVersion(session);
      return std::nullopt;
    case scan::AltA:
      if (edition.columnSwitch) toggleColumns(session);
      return std::nullopt;
  }
  // Strings 0 to 9: code 61 (F3) gives index 2.
  if (between(code, scan::F1, scan::F10)) return st.functionKeyStrings[code - scan::F1];
  // Strings 10 to 19, although these codes lie above the Shift and Ctrl ones: 104 gives 10 and 113
  // gives 19.
  if (between(code, scan::AltF1, scan::AltF10)) return st.functionKeyStrings[10 + code - scan::AltF1];
  // One run covers Shift and then Ctrl, strings 20 to 39: code 84 gives 20, 94 (Ctrl-F1) gives 30
  // and 103 gives 39.
  if (between(code, scan::ShiftF1, scan::CtrlF10)) return st.functionKeyStrings[20 + code - scan::ShiftF1];
  // Alt-0 comes after Alt-9 in the codes, so it takes the last index, 129 - 120 = 9.
  if (between(code, scan::Alt1, scan::Alt0)) return st.tempAltStrings[code - scan::Alt1];
  return std::nullopt;
}

}  // namespace corvane
