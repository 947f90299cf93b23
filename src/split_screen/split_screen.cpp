/*
 * Keeps a typing line on row 25 apart from the text received above it, gathering key texts in
 * splitLine until Enter sends them in one write. The toggle moves the cursor between row 25 and
 * the saved receive position. splitLineKey edits the line and tracks its column in splitColumn,
 * while besideTypingLine lends the cursor to a command at the receive position and then brings it
 * back.
 */
#include "split_screen/split_screen.h"

#include <algorithm>

#include "emulation/screen_ops.h"
#include "session/line_input.h"
#include "session/screen_text.h"

namespace corvane {

namespace {

constexpr int kTypingRow = 25;
constexpr int kLastTypingColumn = 79;
constexpr std::size_t kLongestLine = 255;

// Cursor to row 25, column 1, hidden; the typing line blanked, the cursor after it.
void blankTypingLine(Session& session) {
  session.screen().moveCursor(kTypingRow, 1, false);
  print(session, Bytes(kLastTypingColumn, ' '));
}

void splitOn(Session& session) {
  SessionState& st = session.state;
  st.splitScreenOn = true;
  session.platform.speaker().beep();
  printLine(session);
  printLine(session, "===Split Screen Operation On");
  saveCursor(session);
  session.screen().moveCursor(kTypingRow, 1, true);
}

// Unsent typing is dropped. The notice is printed from the receive position, and the cursor is
// saved before row 25 is blanked because blanking moves it; the last moveCursor returns to the
// place just saved.
void splitOff(Session& session) {
  SessionState& st = session.state;
  Screen& screen = session.screen();
  st.splitScreenOn = false;
  st.splitLine.clear();
  screen.moveCursor(st.savedRow, st.savedColumn, true);
  printLine(session);
  printLine(session);
  printLine(session, "===Split Screen Operation Off");
  session.platform.speaker().beep();
  printLine(session);
  saveCursor(session);
  blankTypingLine(session);
  printLine(session);
  screen.moveCursor(st.savedRow, st.savedColumn, true);
}

}  // namespace

void toggleSplitScreen(Session& session) {
  if (session.state.splitScreenOn)
    splitOff(session);
  else
    splitOn(session);
}

void splitLineKey(Session& session, ByteView keyText) {
  SessionState& st = session.state;
  Screen& screen = session.screen();
  if (keyText == "\r") {
    const Bytes out = st.splitLine + "\r";
    // Emptied before the send, so that a write that throws leaves no old text in front of the next
    // line.
    st.splitLine.clear();
    blankTypingLine(session);
    session.line().sendBytes(out);
    // Typing starts again at column 1 (the loop resets splitColumn): show it there now,
    // not only once the remote answers.
    screen.moveCursor(kTypingRow, 1, true);
    return;
  }
  if (keyText == "\x1b") {
    st.splitLine.clear();
    blankTypingLine(session);
    st.splitColumn = 1;
    screen.moveCursor(kTypingRow, 1, true);
    return;
  }
  if (keyText == "\b") {
    if (st.splitColumn <= 1) return;
    if (!st.splitLine.empty()) st.splitLine.pop_back();
    --st.splitColumn;
    eraseLeft(session);
    screen.moveCursor(kTypingRow, st.splitColumn, true);
    return;
  }
  if (st.splitLine.size() + keyText.size() > kLongestLine) {
    session.platform.speaker().beep();
    return;
  }
  const int column = std::clamp<int>(st.splitColumn, 1, kLastTypingColumn);
  screen.moveCursor(kTypingRow, column, true);
  // Only what fits before column 80: a wrap on row 25 would scroll the received text.
  screen.writeText(keyText.substr(0, static_cast<std::size_t>(kLastTypingColumn + 1 - column)));
  st.splitLine += keyText;
  // One column on for each key text: 78 leads to 79, and 79 back to 1, where typing overwrites the
  // row while splitLine goes on growing.
  st.splitColumn = static_cast<std::int16_t>(column + 1 > kLastTypingColumn ? 1 : column + 1);
}

std::optional<Bytes> besideTypingLine(Session& session, const std::function<std::optional<Bytes>()>& command) {
  SessionState& st = session.state;
  Screen& screen = session.screen();
  const int typingRow = screen.cursorRow(), typingColumn = screen.cursorColumn();
  screen.moveCursor(st.savedRow, st.savedColumn);
  std::optional<Bytes> text = command();
  if (!st.splitScreenOn) return text;
  // With no text returned, the place where the command stopped becomes the new receive position,
  // unless the cursor is below the last text row.
  if (!text && screen.cursorRow() <= kLastTextRow) saveCursor(session);
  screen.moveCursor(typingRow, typingColumn, true);
  return text;
}

}  // namespace corvane
