#include "emulation/escape_interpreter.h"

#include <array>
#include <string>
#include <utility>

#include "emulation/printout.h"
#include "emulation/screen_ops.h"

namespace corvane {

namespace {

// Every command the emulation knows, named once for the four tables below.
enum class Command : std::uint8_t {
  Ignored,
  // Known, and kept by no state of this terminal: they do nothing.
  SaveCursor,
  RestoreCursor,
  KeypadMode,
  Reset,
  SetMode,
  CursorUp,
  CursorDown,
  CursorRight,
  CursorLeft,
  CursorHome,
  CursorPosition,
  Index,         // line feed
  NextLine,      // column 1, line feed
  ReverseIndex,  // reverse line feed
  EraseToEndOfScreen,
  EraseToEndOfLine,
  EraseLine,
  ClearScreen,  // home, erase to the end of the screen
  EraseInDisplay,
  EraseInLine,
  GraphicsOn,
  GraphicsOff,
  SelectGraphicRendition,
  SelectAnsi,
  ResetMode,  // parameter 2 selects VT52
  Columns80,
  Columns40,
  PrintoutOn,
  PrintoutOff,
  PrintScreen,
  MediaCopy,  // the printer commands of ANSI
  IdentifyVt52,
  IdentifyAnsi,
  DeviceAttributes,  // CSI c: answered as ESC Z is
  SaveCursorPosition,
  RestoreCursorPosition,
  DeviceStatusReport,
  PositionReportVt52,
};

struct Entry {
  std::uint8_t final;
  Command command;
};

// VT52: ESC and one byte (ESC Y is the address, which the parser collects).
constexpr Entry kVt52Escapes[] = {
    {'A', Command::CursorUp},
    {'B', Command::CursorDown},
    {'C', Command::CursorRight},
    {'D', Command::CursorLeft},
    {'F', Command::GraphicsOn},
    {'G', Command::GraphicsOff},
    {'H', Command::CursorHome},
    {'I', Command::ReverseIndex},
    {'J', Command::EraseToEndOfScreen},
    {'K', Command::EraseToEndOfLine},
    {'x', Command::EraseToEndOfLine},
    {'t', Command::EraseLine},
    {'j', Command::ClearScreen},
    {'u', Command::ClearScreen},
    {'v', Command::ClearScreen},
    {'w', Command::ClearScreen},
    {'y', Command::ClearScreen},
    {'l', Command::Columns80},
    {'m', Command::Columns40},
    {'^', Command::PrintoutOn},
    {'X', Command::PrintoutOff},
    {'_', Command::PrintoutOff},
    {']', Command::PrintScreen},
    {'Z', Command::IdentifyVt52},
    {'r', Command::PositionReportVt52},
    {'<', Command::SelectAnsi},
    {'W', Command::Ignored},
    {'\\', Command::Ignored},
    {'=', Command::KeypadMode},
    {'>', Command::KeypadMode},
};

// ANSI: ESC and one byte (ESC [, ESC ( and ESC ) open longer sequences).
constexpr Entry kAnsiEscapes[] = {
    {'D', Command::Index},
    {'E', Command::NextLine},
    {'M', Command::ReverseIndex},
    {'Z', Command::IdentifyAnsi},
    {'7', Command::SaveCursor},
    {'8', Command::RestoreCursor},
    {'=', Command::KeypadMode},
    {'>', Command::KeypadMode},
    {'c', Command::Reset},
};

// ANSI: ESC [ parameters and the final byte.
constexpr Entry kControlSequences[] = {
    {'A', Command::CursorUp},       {'B', Command::CursorDown},
    {'C', Command::CursorRight},    {'D', Command::CursorLeft},
    {'H', Command::CursorPosition}, {'f', Command::CursorPosition},
    {'J', Command::EraseInDisplay}, {'K', Command::EraseInLine},
    {'h', Command::SetMode},        {'l', Command::ResetMode},
    {'i', Command::MediaCopy},      {'m', Command::SelectGraphicRendition},
    {'n', Command::DeviceStatusReport}, {'c', Command::DeviceAttributes},
    {'s', Command::SaveCursorPosition},  {'u', Command::RestoreCursorPosition},
};

// ANSI: ESC ( and ESC ) with the character set.
constexpr Entry kDesignations[] = {
    {'0', Command::GraphicsOn}, {'A', Command::GraphicsOff}, {'B', Command::GraphicsOff},
    {'1', Command::Ignored},    {'2', Command::Ignored},
};

// A table's entries by final byte, for a lookup per command; none where it has none.
using FinalIndex = std::array<const Entry*, 256>;

template <std::size_t N>
constexpr FinalIndex indexOf(const Entry (&table)[N]) {
  FinalIndex index{};
  for (const Entry& entry : table) index[entry.final] = &entry;
  return index;
}

constexpr FinalIndex kVt52EscapeIndex = indexOf(kVt52Escapes);
constexpr FinalIndex kAnsiEscapeIndex = indexOf(kAnsiEscapes);
constexpr FinalIndex kControlSequenceIndex = indexOf(kControlSequences);
constexpr FinalIndex kDesignationIndex = indexOf(kDesignations);

// The requests the terminal answers, each kind answered once in a run of received bytes.
enum class Request : std::uint8_t {
  IdentifyVt52,        // ESC Z
  IdentifyAnsi,        // ESC Z
  DeviceAttributes,    // CSI c
  StatusReport,        // CSI 5 n
  PositionReport,      // CSI 6 n
  PositionReportVt52,  // ESC r
};

// The answer to the request, unless the run has had one of its kind already.
void answer(Terminal& t, DisplayState& d, Request request, ByteView bytes) {
  const std::uint32_t bit = 1u << static_cast<unsigned>(request);
  if (d.answeredInRun & bit) return;
  d.answeredInRun |= bit;
  t.line.sendBytes(bytes);
}

constexpr ByteView kAnsiIdentification = "\x1b[?1;11c";

void selectVt52(TerminalModes& modes) {
  modes.terminalType = TerminalType::Vt52;
  modes.cursorKeyPrefix = "\x1b";
}

void selectAnsi(TerminalModes& modes) {
  modes.terminalType = TerminalType::Ansi;
  modes.cursorKeyPrefix = "\x1b[";
}

// ANSI colour numbers (black red green yellow blue magenta cyan white) as PC colours,
// whose order is blue-green-cyan-red.
constexpr int kPcColourOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The screen's colours from the rendition. Without ANSI colours the settings' rules
// hold: bright is the highlight setting, reverse swaps the settings' colours, blink
// adds 32 to the foreground.
void applyRendition(Screen& screen, const DisplayState::Rendition& r, const ColourSettings& settings) {
  int foreground = r.foreground >= 0 ? kPcColourOfAnsi[r.foreground] : settings.foreground;
  int background = r.background >= 0 ? kPcColourOfAnsi[r.background] : settings.background;
  if (r.bright && r.foreground < 0 && !r.reverse) foreground = settings.highlight;
  if (r.reverse) std::swap(foreground, background);
  if (r.bright) foreground |= 8;
  if (r.blink) foreground += 32;
  setTextColours(screen, foreground, background & 7);
}

void selectGraphicRendition(Terminal& t, DisplayState::Rendition& r, const EscapeCommand& cmd) {
  const ColourSettings settings = t.host.colourSettings();
  for (std::size_t i = 0; i < cmd.count; ++i) {
    const int p = cmd.parameter(i);
    switch (p) {
      case 0:
        r = {};
        setCursorScanLines(t.screen, 7, 7);
        break;
      case 1: r.bright = true; break;
      case 22: r.bright = false; break;
      case 4: setCursorScanLines(t.screen, 1, 7); break;
      case 5: r.blink = true; break;
      case 25: r.blink = false; break;
      case 7: r.reverse = true; break;
      case 27: r.reverse = false; break;
      case 39: r.foreground = -1; break;
      case 49: r.background = -1; break;
      default:
        if (p >= 30 && p <= 37) r.foreground = p - 30;
        if (p >= 40 && p <= 47) r.background = p - 40;
        break;
    }
  }
  applyRendition(t.screen, r, settings);
}

// ESC [ row ; column R, the numbers in decimal.
void reportPosition(Terminal& t, DisplayState& d) {
  answer(t, d, Request::PositionReport,
         "\x1b[" + std::to_string(t.screen.cursorRow()) + ";" + std::to_string(t.screen.cursorColumn()) + "R");
}

void act(Terminal& t, DisplayState& d, Command command, const EscapeCommand& cmd) {
  Screen& screen = t.screen;
  const int p1 = cmd.parameter(0);
  switch (command) {
    case Command::Ignored:
    case Command::SaveCursor:
    case Command::RestoreCursor:
    case Command::KeypadMode:
    case Command::Reset:
    case Command::SetMode: break;
    case Command::CursorUp: cursorUp(screen, cmd.parameter(0, 1)); break;
    case Command::CursorDown: cursorDown(screen, cmd.parameter(0, 1)); break;
    case Command::CursorRight: cursorRight(screen, cmd.parameter(0, 1)); break;
    case Command::CursorLeft: cursorLeft(screen, cmd.parameter(0, 1)); break;
    case Command::CursorHome: cursorHome(screen); break;
    case Command::CursorPosition: cursorTo(screen, cmd.parameter(0, 1), cmd.parameter(1, 1)); break;
    case Command::Index: lineFeed(screen); break;
    case Command::NextLine:
      cursorToColumn1(screen);
      lineFeed(screen);
      break;
    case Command::ReverseIndex: reverseLineFeed(screen); break;
    case Command::EraseToEndOfScreen: eraseToEndOfScreen(screen); break;
    case Command::EraseToEndOfLine: eraseToEndOfLine(screen); break;
    case Command::EraseLine: eraseLine(screen); break;
    case Command::ClearScreen:
      cursorHome(screen);
      eraseToEndOfScreen(screen);
      break;
    case Command::EraseInDisplay:
      if (p1 == 0) eraseToEndOfScreen(screen);
      if (p1 == 1) eraseFromScreenStart(screen);
      if (p1 == 2) eraseTextArea(screen);
      break;
    case Command::EraseInLine:
      if (p1 == 0) eraseToEndOfLine(screen);
      if (p1 == 1) eraseToCursorInLine(screen);
      if (p1 == 2) eraseLine(screen);
      break;
    case Command::GraphicsOn: d.graphicsSet = true; break;
    case Command::GraphicsOff: d.graphicsSet = false; break;
    case Command::SelectGraphicRendition: selectGraphicRendition(t, d.rendition, cmd); break;
    case Command::SelectAnsi: selectAnsi(t.modes); break;
    case Command::ResetMode:
      for (std::size_t i = 0; i < cmd.count; ++i) {
        if (cmd.parameter(i) == 2) selectVt52(t.modes);
      }
      break;
    case Command::Columns80: columnSwitch(t, d, 80); break;
    case Command::Columns40: columnSwitch(t, d, 40); break;
    case Command::PrintoutOn: printoutOn(t, PrintRequester::Remote); break;
    case Command::PrintoutOff: printoutOff(t); break;
    case Command::PrintScreen: printScreen(t); break;
    case Command::MediaCopy:
      if (p1 == 5) printoutOn(t, PrintRequester::Remote);
      if (p1 == 4) printoutOff(t);
      if (p1 == 0) printScreen(t);
      break;
    case Command::IdentifyVt52: answer(t, d, Request::IdentifyVt52, "\x1b/Z"); break;
    case Command::IdentifyAnsi: answer(t, d, Request::IdentifyAnsi, kAnsiIdentification); break;
    case Command::DeviceAttributes:
      if (p1 == 0 && cmd.leader == 0) answer(t, d, Request::DeviceAttributes, kAnsiIdentification);
      break;
    case Command::SaveCursorPosition:
      d.remoteSavedRow = screen.cursorRow();
      d.remoteSavedColumn = screen.cursorColumn();
      break;
    case Command::RestoreCursorPosition:
      if (d.remoteSavedRow > 0) cursorTo(screen, d.remoteSavedRow, d.remoteSavedColumn);
      break;
    case Command::DeviceStatusReport:
      if (p1 == 5) answer(t, d, Request::StatusReport, "\x1b[0n");
      if (p1 == 6) reportPosition(t, d);
      break;
    case Command::PositionReportVt52: {
      const char position[] = {static_cast<char>(screen.cursorRow() + 31), static_cast<char>(screen.cursorColumn() + 31)};
      answer(t, d, Request::PositionReportVt52, ByteView(position, 2));
      break;
    }
  }
}

// VT52 ESC Y: both bytes are the position plus 31. Outside the text area "Y" and the
// row byte are shown instead.
void address(Terminal& t, const EscapeCommand& cmd) {
  const int rowByte = cmd.values[0];
  if (cursorTo(t.screen, rowByte - 31, cmd.values[1] - 31)) return;
  const char shown[] = {'Y', static_cast<char>(rowByte)};
  showText(t.screen, ByteView(shown, 2));
}

// Sequences the tables do not know are shown as text, with any parameter text.
void showUnknown(Terminal& t, const EscapeCommand& cmd) {
  if (cmd.kind == EscapeCommand::Kind::ControlSequence) showText(t.screen, cmd.text());
  const char final = static_cast<char>(cmd.final);
  showText(t.screen, ByteView(&final, 1));
}

}  // namespace

void interpretCommand(Terminal& t, DisplayState& d, const EscapeCommand& cmd, Dialect dialect) {
  const FinalIndex* index = nullptr;
  switch (cmd.kind) {
    case EscapeCommand::Kind::Address: address(t, cmd); return;
    case EscapeCommand::Kind::Escape: index = dialect == Dialect::Ansi ? &kAnsiEscapeIndex : &kVt52EscapeIndex; break;
    case EscapeCommand::Kind::ControlSequence: index = &kControlSequenceIndex; break;
    case EscapeCommand::Kind::Designation: index = &kDesignationIndex; break;
  }
  if (const Entry* entry = (*index)[cmd.final]) {
    act(t, d, entry->command, cmd);
  } else {
    showUnknown(t, cmd);
  }
}

void columnSwitch(Terminal& terminal, DisplayState& display, int width) {
  switchColumns(terminal, width);
  display.rendition = {};
}

void cycleTerminalType(TerminalModes& modes) {
  switch (modes.terminalType) {
    case TerminalType::None: selectAnsi(modes); break;
    case TerminalType::Ansi: selectVt52(modes); break;
    case TerminalType::Vt52:
    case TerminalType::Vt220:
      modes.terminalType = TerminalType::None;
      modes.cursorKeyPrefix.clear();
      break;
  }
}

}  // namespace corvane
