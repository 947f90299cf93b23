#include "settings/defaults_editor.h"

#include <algorithm>

#include "platform/control_codes.h"
#include "platform/failure.h"
#include "session/error_handler.h"
#include "session/line_input.h"
#include "session/screen_form.h"
#include "session/screen_text.h"
#include "session/status_line.h"
#include "settings/defaults_file.h"

namespace corvane {

namespace {

constexpr int kMessageRow = 22;
constexpr int kInstructionRow = 21;
constexpr int kRowWidth = 79;

const Bytes kEnterGlyph = "\x11\xc4\xd9";

Bytes instructionLine() {
  return " Enter " + kEnterGlyph + " to leave unchanged - <space>" + kEnterGlyph + " for 'null' value - <ESC>" +
         kEnterGlyph + " to quit ";
}

// The room a value has before it meets the next column (values that long only come
// from a hand-edited file) and the cells its clearing spaces cover.
int valueRoom(int entry) { return entry <= 15 ? 12 : 30; }
int clearedWidth(int entry) { return entry <= 14 ? 12 : 30; }
int lengthLimit(int entry) { return entry <= 15 ? 4 : 16; }

// The file holds each value between double quotes and ends its data at 0x1A: a value
// holding either would be read back cut short, and the file then taken for damaged.
bool storable(ByteView value) { return value.find_first_of("\"\x1a") == ByteView::npos; }

void clearRow(Session& session, int row) { blankCells(session, row, 1, kRowWidth); }

void listTable(Session& session) {
  Screen& screen = session.screen();
  const DefaultsTable& table = session.defaults;
  for (int i = 1; i <= table.count; ++i) {
    const EntryPlace place = entryPlace(i);
    screen.moveCursor(place.row, place.column, false);
    print(session, table.labels[i]);
    screen.moveCursor(place.row, place.column + 16);
    showDefaultsValue(session, i, table.values[i]);
  }
  screen.moveCursor({}, {}, true);
}

enum class WalkEnd { Done, Quit };

// Asks for one entry until it gets a value the file can hold; the working value is
// changed (or kept). Quit when the user typed Escape.
WalkEnd askEntry(Session& session, int i, Bytes& value) {
  const EntryPlace place = entryPlace(i);
  for (;;) {
    const int column = place.column + (value.empty() ? 19 : 17 + static_cast<int>(value.size()));
    session.screen().moveCursor(place.row, column, true);
    const Bytes typed = readLine(session, lengthLimit(i));
    if (typed.size() == 1 && typed[0] == kEscape) {
      eraseLeft(session);
      eraseLeft(session);
      return WalkEnd::Quit;
    }
    if (!storable(typed)) {
      session.platform.speaker().beep();
      blankCells(session, place.row, column, static_cast<int>(typed.size()));
      continue;
    }
    if (typed == " ") {
      value.clear();
    } else if (!typed.empty()) {
      value = typed;
    }
    return WalkEnd::Done;
  }
}

// The walk through every entry, on a copy of the values.
DefaultsTable::Values editedValues(Session& session) {
  DefaultsTable::Values working = session.defaults.values;
  session.screen().moveCursor(kInstructionRow, 1);
  reverseColours(session);
  print(session, instructionLine());
  normalColours(session);
  printLine(session);
  printLine(session, "*** Enter new values");
  for (int i = 1; i <= session.defaults.count; ++i) {
    if (askEntry(session, i, working[static_cast<std::size_t>(i)]) == WalkEnd::Quit) break;
  }
  return working;
}

// The key of a yes/no question on row 22, from a cleared row.
YesNo askOnMessageRow(Session& session, ByteView question) {
  clearRow(session, kMessageRow);
  return askYesNo(session, kMessageRow, 1, question, AnswerBy::Key);
}

// The line reopened with the settings just applied. When it cannot be, the handler
// shows why on row 22 and the table is to be edited again.
bool reopenLine(Session& session) {
  SerialLine& line = session.line();
  // The line no longer runs at the speed the parameters menu switched it to.
  session.state.rate450 = false;
  try {
    line.closeLine();
    line.openLine(session.state.lineSpec);
    session.state.lineLost = false;
    return true;
  } catch (const Failure& failure) {
    recover(session, failure, FailureSite::LineReopenNewParameters, ResumePoint::DefaultsEditorDisplay);
    return false;
  }
}

// Cancelled after the new settings were refused: the line goes back to the
// specification it had before the editor ran, rather than staying closed.
void reopenPrevious(Session& session, const Bytes& lineSpec, const CommParams& params) {
  SessionState& st = session.state;
  st.lineSpec = lineSpec;
  st.commParams = params;
  attempt(session, FailureSite::LineReopenPreviousParameters, ResumePoint::TerminalLoop, [&] {
    session.line().openLine(lineSpec);
    st.lineLost = false;
  });
}

}  // namespace

EntryPlace entryPlace(int entry) { return entry <= 15 ? EntryPlace{entry + 4, 1} : EntryPlace{entry - 11, 32}; }

void showDefaultsValue(Session& session, int entry, ByteView value) {
  const ByteView shown = value.substr(0, static_cast<std::size_t>(valueRoom(entry)));
  if (shown.empty()) {
    print(session, "''");
  } else if (shown[0] == '\0') {
    print(session, "0");
  } else if (static_cast<unsigned char>(shown[0]) < 32) {
    highlightColours(session);
    print(session, Bytes(1, static_cast<char>(shown[0] + 64)));
    normalColours(session);
  } else {
    // Control bytes further on are shown as they were typed: written raw, a carriage
    // return or a form feed would move the cursor or clear the screen.
    showTyped(session, shown);
  }
  print(session, Bytes(static_cast<std::size_t>(std::max(0, clearedWidth(entry) - static_cast<int>(shown.size()))), ' '));
}

void defaultsEditor(Session& session) {
  SessionState& st = session.state;
  Screen& screen = session.screen();
  if (!st.wideScreen && session.edition.columnSwitch) session.emulation->setColumns(80);
  const Bytes lineSpecBefore = st.lineSpec;
  const CommParams paramsBefore = st.commParams;

  screen.clearScreen();
  session.platform.speaker().beep();
  printLine(session, "===SET NEW DEFAULTS===");
  printLine(session);
  reverseColours(session);
  print(session, " Present program defaults:" + Bytes(53, ' '));
  normalColours(session);

  bool accepted = false;
  bool lineRefused = false;  // the line is closed: the new settings could not open it
  for (;;) {
    listTable(session);
    if (!accepted) {
      DefaultsTable::Values working = editedValues(session);
      const bool confirmed = askOnMessageRow(session, "*** New values ok (y/n)?") != YesNo::No;
      printLine(session);
      if (!confirmed) {
        clearRow(session, kMessageRow);
        clearRow(session, kInstructionRow);
        printLine(session, "(default routine cancelled)");
        if (lineRefused) reopenPrevious(session, lineSpecBefore, paramsBefore);
        break;
      }
      session.defaults.values = working;
      accepted = true;
      const bool permanent = askOnMessageRow(session, "*** Make these changes permanent (y/n)?") == YesNo::Yes;
      print(session, " ...wait");
      if (permanent) {
        // A disk that cannot take the file: the drive message, then start-up goes on
        // from the key strings with the settings in effect before (Resume, not caught).
        try {
          writeDefaultsFile(session);
        } catch (const Failure& failure) {
          printLine(session);
          recover(session, failure, FailureSite::DefaultsFileWriting, ResumePoint::DefaultsEditorDisplay);
        }
      }
      applyDefaults(session);
      continue;  // listed again as applied
    }
    resetToDefaults(session);
    lineRefused = !reopenLine(session);
    if (lineRefused) {
      accepted = false;
      continue;
    }
    clearRow(session, kMessageRow);
    clearRow(session, kInstructionRow);
    break;
  }

  screen.setColours(st.foreground, st.background, st.background);
  printProceed(session);
  drawStatusLine(session);
}

}  // namespace corvane
