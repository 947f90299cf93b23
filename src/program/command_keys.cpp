#include "program/command_keys.h"

#include <span>

#include "dialing/dialing_directory.h"
#include "dialing/redial.h"
#include "macros/alt_key_entry.h"
#include "macros/alt_key_sets.h"
#include "macros/key_directory.h"
#include "platform/scan_codes.h"
#include "program/banner.h"
#include "program/small_commands.h"
#include "scrollback/scrollback_view.h"
#include "session/key_string.h"
#include "session/screen_text.h"
#include "session/status_line.h"
#include "settings/comm_params_menu.h"
#include "settings/defaults_editor.h"
#include "split_screen/split_screen.h"
#include "transfer/capture.h"
#include "transfer/directory_command.h"
#include "transfer/file_commands.h"

namespace corvane {

namespace {

// What a key does: the text it stands for, or nothing once its command has run.
using KeyAction = std::optional<Bytes> (*)(Session&, scan::Code);

// One row of the dispatch: the keys first..last, the edition feature they need
// (none: both editions have them) and the action.
struct CommandRow {
  scan::Code first, last;
  bool Edition::*feature;
  KeyAction action;
};

template <void (*command)(Session&)>
std::optional<Bytes> run(Session& session, scan::Code) {
  command(session);
  return std::nullopt;
}

// The note on row 25 names the emulation chosen.
void cycleTerminal(Session& session) {
  session.emulation->cycleTerminalType();
  switch (session.state.terminalType) {
    case TerminalType::None: session.state.statusMessage = "Emulation: TTY"; break;
    case TerminalType::Vt52: session.state.statusMessage = "Emulation: VT52"; break;
    case TerminalType::Ansi: session.state.statusMessage = "Emulation: ANSI"; break;
    case TerminalType::Vt220: session.state.statusMessage = "Emulation: VT220 (UTF-8)"; break;
  }
  showStatusMessage(session);
}

std::optional<Bytes> cursorText(Session& session, scan::Code code) {
  switch (code) {
    case scan::Up: return session.emulation->cursorKey(CursorKey::Up);
    case scan::Down: return session.emulation->cursorKey(CursorKey::Down);
    case scan::Right: return session.emulation->cursorKey(CursorKey::Right);
    default: return session.emulation->cursorKey(CursorKey::Left);
  }
}

std::optional<Bytes> deleteText(Session&, scan::Code) { return Bytes("\x7f"); }

// A function key with no string of its own sends what the emulation has for it.
std::optional<Bytes> macroText(Session& session, scan::Code code) {
  std::optional<Bytes> text = keyString(session, Key::scan(code));
  if (text && text->empty()) return session.emulation->functionKeyText(Key::scan(code));
  return text;
}

// The earlier edition takes xterm's F12 for Shift-F2, as the Linux console sends it.
std::optional<Bytes> earlierF12Text(Session& session, scan::Code) { return macroText(session, scan::shiftFunction(2)); }

std::optional<Bytes> altKeyEntryText(Session& session, scan::Code) { return altKeyEntry(session); }

// Tested in this order; the first row that holds the key and whose feature the edition
// has wins. Keys in no row are ignored.
constexpr CommandRow kCommands[] = {
    {scan::AltH, scan::AltH, &Edition::hangUp, run<hangUp>},
    {scan::Up, scan::Up, &Edition::cursorUpDownDelete, cursorText},
    {scan::Down, scan::Down, &Edition::cursorUpDownDelete, cursorText},
    {scan::Right, scan::Right, nullptr, cursorText},
    {scan::Left, scan::Left, nullptr, cursorText},
    {scan::Home, scan::Home, nullptr, run<showCommandSummary>},
    {scan::F12, scan::F12, &Edition::emulation, run<showCommandSummary>},
    {scan::F12, scan::F12, nullptr, earlierF12Text},
    {scan::Del, scan::Del, &Edition::cursorUpDownDelete, deleteText},
    {scan::AltR, scan::AltR, nullptr, run<receiveCommand>},
    {scan::PgDn, scan::PgDn, nullptr, run<receiveCommand>},
    {scan::AltV, scan::AltV, nullptr, run<viewCommand>},
    {scan::AltO, scan::AltO, &Edition::emulation, run<cycleTerminal>},
    {scan::AltT, scan::AltT, nullptr, run<transmitCommand>},
    {scan::PgUp, scan::PgUp, nullptr, run<transmitCommand>},
    {scan::AltP, scan::AltP, nullptr, run<commParamsMenu>},
    {scan::AltD, scan::AltD, nullptr, run<openDialingDirectory>},
    {scan::AltJ, scan::AltK, nullptr, run<keyDirectory>},
    {scan::F1, scan::F10, nullptr, macroText},
    {scan::AltF1, scan::AltF10, nullptr, macroText},
    {scan::ShiftF1, scan::CtrlF10, nullptr, macroText},
    {scan::Alt1, scan::Alt0, nullptr, macroText},
    {scan::AltEquals, scan::AltEquals, nullptr, altKeyEntryText},
    {scan::AltE, scan::AltE, nullptr, run<toggleEcho>},
    {scan::AltM, scan::AltM, nullptr, run<toggleMessages>},
    {scan::CtrlPrtSc, scan::CtrlPrtSc, nullptr, run<togglePrintout>},
    {scan::CtrlPgUp, scan::CtrlPgUp, nullptr, run<togglePrintout>},
    {scan::AltZ, scan::AltZ, nullptr, run<showElapsedTime>},
    {scan::AltQ, scan::AltQ, nullptr, run<redialCommand>},
    {scan::AltS, scan::AltS, nullptr, run<screenDump>},
    {scan::AltF, scan::AltF, nullptr, run<defaultsEditor>},
    {scan::AltX, scan::AltX, nullptr, run<exitCommand>},
    {scan::AltL, scan::AltL, nullptr, run<askLoggedDrive>},
    {scan::AltY, scan::AltY, nullptr, run<deleteCommand>},
    {scan::AltC, scan::AltC, nullptr, run<clearScreenCommand>},
    {scan::AltW, scan::AltW, nullptr, run<askWidthAlarm>},
    {scan::CtrlEnd, scan::CtrlEnd, nullptr, run<sendBreakSignal>},
    {scan::ShiftTab, scan::ShiftTab, nullptr, run<showVersion>},
    {scan::AltA, scan::AltA, &Edition::columnSwitch, run<toggleColumns>},
    {scan::CtrlHome, scan::CtrlHome, &Edition::splitScreen, run<toggleSplitScreen>},
    {scan::AltG, scan::AltG, &Edition::changeDirectory, run<changeDirectory>},
    {scan::AltI, scan::AltI, &Edition::altKeySets, run<loadAltKeys>},
    {scan::AltU, scan::AltU, &Edition::altKeySets, run<saveAltKeys>},
    {scan::AltB, scan::AltB, &Edition::scrollback, run<scrollbackView>},
    {scan::ShiftPgUp, scan::ShiftPgUp, &Edition::scrollback, run<scrollbackView>},
    {scan::ShiftPgUp, scan::ShiftPgUp, nullptr, run<transmitCommand>},  // PgUp where there is no scrollback
};

}  // namespace


namespace {

std::optional<Bytes> runRow(Session& session, Key key) {
  if (std::optional<Bytes> own = session.emulation->keyText(key)) return own;
  for (const CommandRow& row : kCommands) {
    if (key.code < row.first || key.code > row.last) continue;
    if (row.feature && !(session.edition.*row.feature)) continue;
    return row.action(session, key.code);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Bytes> dispatchCommandKey(Session& session, Key key) {
  // In split-screen operation the saved cursor is where received text goes on: only
  // the split-screen toggle takes the typing cursor (it writes its message from there).
  if (session.state.splitScreenOn && key.code != scan::CtrlHome)
    return besideTypingLine(session, [&] { return runRow(session, key); });
  saveCursor(session);
  return runRow(session, key);
}

}  // namespace corvane
