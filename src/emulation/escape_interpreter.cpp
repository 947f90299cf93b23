#include "emulation/escape_interpreter.h"

#include <algorithm>
#include <array>
#include <string>

#include "emulation/printout.h"
#include "emulation/screen_ops.h"

namespace corvane {

namespace {

constexpr std::size_t kMaxParameterText = 255;
constexpr std::size_t kMaxParameters = 10;
constexpr int kMaxParameterValue = 32767;
constexpr int kMaxMoveCount = 255;

struct Parameters {
  std::array<int, kMaxParameters> values{};
  std::size_t count = 1;
  int operator[](std::size_t i) const { return i < values.size() ? values[i] : 0; }
};

void show(Session& session, ByteView text) { session.screen().writeText(text); }
void show(Session& session, std::uint8_t c) { show(session, Bytes(1, static_cast<char>(c))); }
void send(Session& session, ByteView bytes) { session.line().sendBytes(bytes); }

// Past the tenth parameter the values are dropped; a value stops growing at 32767.
Parameters buildParameters(ByteView text) {
  Parameters p;
  std::size_t index = 0;
  for (const char c : text) {
    if (c == ';') {
      ++index;
      if (index < kMaxParameters) p.count = index + 1;
    } else if (c >= '0' && c <= '9' && index < kMaxParameters) {
      int& v = p.values[index];
      v = std::min(v * 10 + (c - '0'), kMaxParameterValue);
    }
  }
  return p;
}

int atLeastOne(int n) { return n == 0 ? 1 : n; }

void cursorUp(Session& session, int rows) {
  Screen& screen = session.screen();
  screen.moveCursor(std::max(1, screen.cursorRow() - rows), {});
}

void cursorDown(Session& session, int rows) {
  Screen& screen = session.screen();
  if (screen.cursorRow() >= kLastTextRow) return;
  screen.moveCursor(std::min(kLastTextRow, screen.cursorRow() + rows), {});
}

// Steps as the console's codes 28 (right) and 29 (left) take them: right wraps to
// the next row and scrolls at the bottom, left wraps to the row above.
void cursorSteps(Session& session, char code, int steps) {
  Screen& screen = session.screen();
  const bool visible = screen.cursorVisible();
  screen.moveCursor({}, {}, false);
  const Bytes moves(static_cast<std::size_t>(std::min(steps, kMaxMoveCount)), code);
  screen.writeText(moves);
  screen.moveCursor({}, {}, visible);
}

void home(Session& session) { session.screen().moveCursor(1, 1); }

void eraseToCursorInLine(Session& session) {
  Screen& screen = session.screen();
  screen.clearRegion(screen.cursorRow(), 1, screen.cursorRow(), screen.cursorColumn(), screen.colours());
}

void eraseFromScreenStart(Session& session) {
  Screen& screen = session.screen();
  if (screen.cursorRow() > 1) {
    screen.clearRegion(1, 1, screen.cursorRow() - 1, screen.width(), screen.colours());
  }
  eraseToCursorInLine(session);
}

void selectVt52(Session& session) {
  session.state.terminalType = TerminalType::Vt52;
  session.state.cursorKeyPrefix = "\x1b";
}

void selectAnsi(Session& session) {
  session.state.terminalType = TerminalType::Ansi;
  session.state.cursorKeyPrefix = "\x1b[";
}

void endSequence(SessionState& st) {
  st.inEscape = false;
  st.escape = EscapeState{};
}

// ESC Y row column: both bytes are the position plus 31.
void addressByte(Session& session, std::uint8_t c) {
  EscapeState& e = session.state.escape;
  if (e.addressBytes == 2) {
    e.addressRow = c;
    e.addressBytes = 1;
    return;
  }
  const std::uint8_t rowByte = e.addressRow;
  endSequence(session.state);
  const int row = rowByte - 31;
  const int column = c - 31;
  Screen& screen = session.screen();
  if (row >= 1 && row <= kLastTextRow && column >= 1 && column <= screen.width()) {
    screen.moveCursor(row, column);
  } else {
    show(session, Bytes{'Y', static_cast<char>(rowByte)});
  }
}

void vt52(Session& session, std::uint8_t c) {
  SessionState& st = session.state;
  Screen& screen = session.screen();
  endSequence(st);
  switch (c) {
    case 'A': cursorUp(session, 1); break;
    case 'B': cursorDown(session, 1); break;
    case 'C': show(session, "\x1c"); break;
    case 'D': show(session, "\x1d"); break;
    case 'F': st.graphicsSet = true; break;
    case 'G': st.graphicsSet = false; break;
    case 'H': home(session); break;
    case 'I': reverseLineFeed(session); break;
    case 'J': eraseToEndOfScreen(session); break;
    case 'K':
    case 'x': eraseToEndOfLine(session); break;
    case 'W':
    case '\\':
    case '=':
    case '>': break;
    case 'X':
    case '_': printoutOff(session); break;
    case '^': printoutOn(session); break;
    case ']': printScreen(session); break;
    case 'Y':
      st.inEscape = true;
      st.escape.addressBytes = 2;
      break;
    case 'Z': send(session, "\x1b/Z"); break;
    case '<': selectAnsi(session); break;
    case 'j':
    case 'u':
    case 'v':
    case 'w':
    case 'y':
      home(session);
      eraseToEndOfScreen(session);
      break;
    case 'l': switchTo80Columns(session); break;
    case 'm': switchTo40Columns(session); break;
    case 'r': {
      const Bytes answer{static_cast<char>(screen.cursorRow() + 31), static_cast<char>(screen.cursorColumn() + 31)};
      send(session, answer);
      break;
    }
    case 't':
      screen.moveCursor({}, 1);
      eraseToEndOfLine(session);
      break;
    default: show(session, c);
  }
}

void selectGraphicRendition(Session& session, const Parameters& p) {
  const SessionState& st = session.state;
  Screen& screen = session.screen();
  for (std::size_t i = 0; i < p.count; ++i) {
    switch (p[i]) {
      case 0:
        screen.setColours(st.foreground, st.background);
        screen.setCursorShape(7, 7);
        break;
      case 1: screen.setColours(st.highlight, screen.colours().background); break;
      case 4: screen.setCursorShape(1, 7); break;
      case 5: screen.setColours(st.foreground + 32, screen.colours().background); break;
      case 7: screen.setColours(st.background, st.foreground); break;
      default: break;
    }
  }
}

void csiFinal(Session& session, char final, const Parameters& p) {
  Screen& screen = session.screen();
  const int p1 = p[0];
  switch (final) {
    case 'A': cursorUp(session, atLeastOne(p1)); break;
    case 'B': cursorDown(session, atLeastOne(p1)); break;
    case 'C': cursorSteps(session, '\x1c', atLeastOne(p1)); break;
    case 'D': cursorSteps(session, '\x1d', atLeastOne(p1)); break;
    case 'H':
    case 'f': {
      const int row = atLeastOne(p1);
      const int column = atLeastOne(p[1]);
      if (row <= kLastTextRow && column <= screen.width()) screen.moveCursor(row, column);
      break;
    }
    case 'J':
      if (p1 == 0) eraseToEndOfScreen(session);
      if (p1 == 1) eraseFromScreenStart(session);
      if (p1 == 2) screen.clearRegion(1, 1, kLastTextRow, screen.width(), screen.colours());
      break;
    case 'K':
      if (p1 == 0) eraseToEndOfLine(session);
      if (p1 == 1) eraseToCursorInLine(session);
      if (p1 == 2) {
        screen.moveCursor({}, 1);
        eraseToEndOfLine(session);
      }
      break;
    case 'i':
      if (p1 == 5) printoutOn(session);
      if (p1 == 4) printoutOff(session);
      if (p1 == 0) printScreen(session);
      break;
    case 'l':
      for (std::size_t i = 0; i < p.count; ++i) {
        if (p[i] == 2) selectVt52(session);
      }
      break;
    case 'm': selectGraphicRendition(session, p); break;
    case 'n':
      if (p1 == 5) send(session, "\x1b[0n");
      if (p1 == 6) {
        send(session, "\x1b[" + std::to_string(screen.cursorRow()) + ";" + std::to_string(screen.cursorColumn()) + "R");
      }
      break;
    default: break;  // h
  }
}

bool oneOf(std::uint8_t c, ByteView set) { return c != 0 && set.find(static_cast<char>(c)) != ByteView::npos; }

void ansi(Session& session, std::uint8_t c) {
  SessionState& st = session.state;
  EscapeState& e = st.escape;
  if (e.csi) {
    if (oneOf(c, "CDABHJKfhilmn")) {
      const Parameters p = buildParameters(e.parameters);
      endSequence(st);
      csiFinal(session, static_cast<char>(c), p);
    } else if (oneOf(c, "?0123456789;")) {
      if (e.parameters.size() < kMaxParameterText) e.parameters += static_cast<char>(c);
    } else {
      const Bytes text = e.parameters + static_cast<char>(c);
      endSequence(st);
      show(session, text);
    }
    return;
  }
  if (e.designation) {
    endSequence(st);
    if (c == '0') {
      st.graphicsSet = true;
    } else if (c == 'A' || c == 'B') {
      st.graphicsSet = false;
    } else if (c != '1' && c != '2') {
      show(session, c);
    }
    return;
  }
  if (c == '[') {
    e.csi = true;
    return;
  }
  if (c == '(' || c == ')') {
    e.designation = true;
    return;
  }
  endSequence(st);
  switch (c) {
    case '=':
    case '>':
    case '7':
    case '8':
    case 'c': break;
    case 'D': lineFeed(session); break;
    case 'E':
      session.screen().moveCursor({}, 1);
      lineFeed(session);
      break;
    case 'M': reverseLineFeed(session); break;
    case 'Z': send(session, "\x1b[?1;11c"); break;
    default: show(session, c);
  }
}

}  // namespace

void interpretEscape(Session& session, std::uint8_t c) {
  if (session.state.escape.addressBytes > 0) {
    addressByte(session, c);
  } else if (session.state.terminalType == TerminalType::Ansi) {
    ansi(session, c);
  } else {
    vt52(session, c);
  }
}

void cycleTerminalType(Session& session) {
  SessionState& st = session.state;
  switch (st.terminalType) {
    case TerminalType::None: selectAnsi(session); break;
    case TerminalType::Ansi: selectVt52(session); break;
    case TerminalType::Vt52:
      st.terminalType = TerminalType::None;
      st.cursorKeyPrefix.clear();
      break;
  }
}

}  // namespace corvane
