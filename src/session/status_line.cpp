/*
 * Draws row 25, where the help line, the ten Alt-key strings and status messages take each other's
 * place. drawStatusLine picks the Alt-key row or the help line from the session state, while
 * showStatusMessage covers either with state.statusMessage. Text for the row goes through
 * putOnStatusRow, which cuts it to the screen width. Callers that must leave the cursor in place
 * wrap the drawing in saveCursor and restoreCursor.
 */
#include "session/status_line.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "session/screen_text.h"

namespace corvane {

constexpr int kStatusRow = 25;

void putOnStatusRow(Session& session, int column, ByteView text) {
  Screen& screen = session.screen();
  const int room = screen.width() - column;  // columns column .. width-1
  if (room <= 0) return;
  screen.moveCursor(kStatusRow, column);
  screen.writeText(text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(room))));
}

namespace {

// Column 1 holds the marker, so 78 cells fill columns 2 to 79 of an 80-column row.
constexpr std::size_t kMessageWidth = 78;


bool anyAltKeyString(const Session& session) {
  const auto& keys = session.state.macros.tempAltStrings;
  return std::any_of(keys.begin(), keys.end(), [](const Bytes& k) { return !k.empty(); });
}

void drawHelpOrBlank(Session& session) {
  if (session.state.helpLineOn) {
    normalColours(session);
    // Blanks the marker that showStatusMessage puts in column 1; the help text starts only at
    // column 2.
    putOnStatusRow(session, 1, " ");
    reverseColours(session);
    putOnStatusRow(session, 2,
                   session.state.terminalType == TerminalType::Vt220 ? kVt220HelpLineText : kHelpLineText);
    normalColours(session);
  } else {
    putOnStatusRow(session, 1, Bytes(79, ' '));
  }
}

}  // namespace

void drawAltKeyRow(Session& session) {
  const SessionState& st = session.state;
  Screen& screen = session.screen();
  for (int k = 1; k <= 10; ++k) {
    // Each field is a digit and seven cells: key 2 starts at column 9, key 10 at 73. Key 10's
    // seventh cell would be column 80, which putOnStatusRow drops at 80 columns.
    const int start = 8 * (k - 1) + 1;
    normalColours(session);
    putOnStatusRow(session, start, Bytes(1, k == 10 ? '0' : static_cast<char>('0' + k)));
    const Bytes& text = st.macros.tempAltStrings[static_cast<std::size_t>(k - 1)];
    for (int i = 0; i < 7; ++i) {
      Bytes cell(1, ' ');
      bool control = false;
      if (static_cast<std::size_t>(i) < text.size()) {
        const auto b = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
        if (b >= 32) {
          cell[0] = static_cast<char>(b);
        } else if (b == 13 && !st.crSubstitute.empty()) {
          cell[0] = st.crSubstitute[0];
        } else {
          // A control byte shows as its letter in highlight: 3 becomes "C", and 13 becomes "M"
          // when no substitute is set.
          cell[0] = static_cast<char>(b + 64);
          control = true;
        }
      }
      if (control) {
        screen.setColours(st.highlight, st.foreground);
      } else {
        reverseColours(session);
      }
      putOnStatusRow(session, start + 1 + i, cell);
    }
    normalColours(session);
  }
}

void drawHelpLine(Session& session) {
  saveCursor(session);
  drawHelpOrBlank(session);
  restoreCursor(session);
}

void drawStatusLine(Session& session) {
  saveCursor(session);
  if (anyAltKeyString(session)) {
    session.screen().moveCursor({}, {}, true);
    drawAltKeyRow(session);
  } else {
    drawHelpOrBlank(session);
  }
  restoreCursor(session);
}

void restoreStatusLine(Session& session) {
  SessionState& st = session.state;
  if (!st.lineLost || st.lineLostText.empty()) return drawStatusLine(session);
  // Replaces whatever statusMessage held, since showStatusMessage draws only from there.
  st.statusMessage = st.lineLostText;
  showStatusMessage(session);
}

void showStatusMessage(Session& session) {
  SessionState& st = session.state;
  // Shortens the stored message itself, so a later showInlineMessage prints the cut text too.
  if (st.statusMessage.size() > kMessageWidth) st.statusMessage.resize(kMessageWidth);
  saveCursor(session);
  highlightColours(session);
  putOnStatusRow(session, 1, "\x10");
  Bytes padded = st.statusMessage;
  // The padding overwrites what a longer earlier text left on the row.
  padded.resize(kMessageWidth, ' ');
  reverseColours(session);
  putOnStatusRow(session, 2, padded);
  normalColours(session);
  restoreCursor(session);
}

void noteRemotePrintLimit(Session& session) {
  RemotePrinting& printing = session.remotePrinting;
  if (printing.limitNoted) return;
  printing.limitNoted = true;
  session.state.statusMessage =
      "Remote printing stopped: " + std::to_string(printing.limit) + " bytes printed (--remote-print-limit)";
  showStatusMessage(session);
}

void showInlineMessage(Session& session) {
  highlightColours(session);
  session.screen().writeText("<<" + session.state.statusMessage + ">>");
  normalColours(session);
}

}  // namespace corvane
