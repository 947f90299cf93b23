#include "session/screen_text.h"

#include <string>

namespace corvane {

void print(Session& session, ByteView text) { session.screen().writeText(text); }

void printLine(Session& session, ByteView text) {
  Screen& screen = session.screen();
  screen.writeText(text);
  screen.writeText("\r");
}

Bytes joinedNumber(long value) { return value < 0 ? std::to_string(value) : " " + std::to_string(value); }

Bytes numberText(long value) { return joinedNumber(value) + " "; }

// The terminal text goes on below the marker, so that is where the cursor is put
// back after the next row-25 message or command.
void printProceed(Session& session) {
  printLine(session, session.edition.proceed);
  saveCursor(session);
}

void saveCursor(Session& session) {
  session.state.savedRow = session.screen().cursorRow();
  session.state.savedColumn = session.screen().cursorColumn();
}

void restoreCursor(Session& session) {
  session.screen().moveCursor(session.state.savedRow, session.state.savedColumn);
}

void normalColours(Session& session) {
  session.screen().setColours(session.state.foreground, session.state.background);
}

void reverseColours(Session& session) {
  session.screen().setColours(session.state.background, session.state.foreground);
}

void highlightColours(Session& session) {
  session.screen().setColours(session.state.highlight, session.state.background);
}

}  // namespace corvane
