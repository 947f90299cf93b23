/*
 * Runs the dialing directory screen: it draws a page of entries, reads an answer at the prompt,
 * and repeats until the user leaves for the terminal or a call. The answer becomes a Next value,
 * which tells the outer loop whether to revise entries, just draw again, or return. The current
 * page and the modem command and prefixes read from the file are kept in the session's dialing
 * state. The directory file must be opened before the first drawing, since each drawing reads its
 * records afresh.
 */
#include "dialing/dialing_directory.h"

#include "dialing/directory_file.h"
#include "dialing/directory_revision.h"
#include "dialing/entry_fields.h"
#include "dialing/place_call.h"
#include "session/defaults_table.h"
#include "session/error_handler.h"
#include "session/file_slots.h"
#include "session/screen_form.h"
#include "session/screen_text.h"
#include "session/status_line.h"

namespace corvane {

namespace {

// Revise also ends in a redraw; Leave is the one value that ends the loop.
enum class Next { Redraw, Revise, Leave };

void writeAt(Session& session, int row, int column, ByteView text) {
  session.screen().moveCursor(row, column);
  print(session, text);
}

void drawEntryRow(Session& session, int entry) {
  const DialEntry e = readDirectoryRecord(session, recordOfEntry(entry));
  const EntryFieldTable& f = kEntryFields;
  Bytes row = rightAligned(std::to_string(entry), kEntryNumberWidth);
  // The gaps come from the table, not from the texts: a text too wide for its field
  // pushes the rest of the row along rather than being cut.
  int next = kEntryNumberWidth + 1;  // the column after the field before
  // Fields must be put in ascending column order without overlap: the gap is cast to an unsigned
  // size, so a negative one would ask for an enormous run of characters.
  const auto put = [&](const EntryField& field, ByteView text) {
    row += Bytes(static_cast<std::size_t>(field.column - next), field.lead);
    row += text;
    next = field.column + field.width;
  };
  put(f.name, leftAligned(e.name, f.name.width));
  // The number sits at the right end of the stored field, so a narrower column shows the last
  // characters. The stored text must be at least as wide as the column; a decoded record has 36
  // characters.
  put(f.phone, e.phone.substr(e.phone.size() - static_cast<std::size_t>(f.phone.width)));
  put(f.baud, e.baud);
  put(f.parity, e.parity);
  put(f.dataBits, e.dataBits);
  put(f.stopBits, e.stopBits);
  put(f.echo, e.echo);
  put(f.messages, e.messages);
  // The count decides here, not the strip text, so an entry can hold strip text and still show N.
  put(f.strip, e.stripCount == 0 ? Bytes(" N ") : numberText(e.stripCount));
  put(f.pacing, e.pacingLength == 0 ? Bytes("  N") : "p=" + e.pacing);
  writeAt(session, kDirectoryListing.rowOf(session.state.dialing.page, entry, kFirstEntryRow), 1, row);
}

// Leaving for the terminal. A line left closed by settings the device refused is
// opened again with the default settings, so the terminal has a line to work on.
void leaveDirectory(Session& session) {
  // Closes whatever file the capture slot holds and, if capture is on, opens the capture file
  // again for appending.
  reopenCapture(session);
  Screen& screen = session.screen();
  screen.clearScreen();
  screen.moveCursor(1, 1, true);
  if (session.line().isOpen()) return;
  // The reset has to come first, because the opening below reads the line specification from the
  // state.
  resetToDefaults(session);
  // A device that refuses these too is handled as at start-up.
  if (!attempt(session, FailureSite::LineOpeningAtStartup, ResumePoint::TerminalLoop,
               [&] { session.line().openLine(session.state.lineSpec); }))
    return;
  session.state.lineLost = false;
  printLine(session, "(line reopened with the default settings)");
}

// Reads the dialing prompt until an answer is taken.
Next dialingPrompt(Session& session) {
  DialingState& dialing = session.state.dialing;
  // Row 21, column 14 is the cell right after the 13 characters of "Dial entry #:" that
  // showDirectoryScreen prints.
  const Field field{21, 14, 3, {}, {}};
  for (;;) {
    const Bytes typed = editField(session, field).text;
    ByteView answer = typed;
    const Bytes upper = toUpper(answer);
    // A view into upper, which therefore has to outlive it; the signs are removed by moving the
    // view's start.
    ByteView rest = upper;
    // Plus is looked for before minus, and both may be given: "+12" leaves "12" with plus set,
    // "+-12" sets both. A sign before a letter is dropped without effect, so "+R" acts as "R".
    const bool plus = !rest.empty() && rest[0] == '+';
    if (plus) rest.remove_prefix(1);
    const bool minus = !rest.empty() && rest[0] == '-';
    if (minus) rest.remove_prefix(1);
    if (rest == "R") return Next::Revise;
    if (rest == "F" || rest == "B") {
      dialing.page = rest == "F" ? kDirectoryListing.next(dialing.page) : kDirectoryListing.previous(dialing.page);
      return Next::Redraw;
    }
    if (rest == "X") {
      leaveDirectory(session);
      printProceed(session);
      drawStatusLine(session);
      return Next::Leave;
    }
    if (rest == "M") {
      leaveDirectory(session);
      manualDial(session);
      drawStatusLine(session);
      return Next::Leave;
    }
    // Only entry numbers 1 to 60 are dialed. When dialEntry returns false, the user goes on to the
    // revision prompt instead of leaving.
    if (const auto entry = numberInRange(rest, 1, kDirectoryEntries))
      return dialEntry(session, *entry, rest, plus, minus) ? Next::Leave : Next::Revise;
    // Reached by any answer not recognised above; the loop then reads the field again.
    refuseAnswer(session, field, typed);
  }
}

}  // namespace

void showDirectoryScreen(Session& session) {
  SessionState& st = session.state;
  DialingState& dialing = st.dialing;
  Screen& screen = session.screen();
  const int page = dialing.page;
  screen.clearScreen();
  screen.moveCursor(1, 1, false);
  print(session, "===DIALING DIRECTORY " + numberText(page) + "===");
  // Drawing also refreshes the dialing state: the command and both prefixes are stored whole, and
  // only their display is cut.
  dialing.modemCommand = readDirectoryRecord(session, kModemCommandRecord).number();
  // A long command is cut at the row's end instead of running into the next row.
  writeAt(session, 1, 30, Bytes(" Modem dialing command = " + dialing.modemCommand).substr(0, 51));
  dialing.longDistancePlus = readDirectoryRecord(session, kPlusPrefixRecord).number();
  // The label is 27 characters, so the prefix starts at column 55 and its 24 characters end at 78.
  // The minus prefix below starts at column 55 too (50 plus a label of 5).
  writeAt(session, 2, 28, "Long distance service +# = " + dialing.longDistancePlus.substr(0, 24));
  dialing.longDistanceMinus = readDirectoryRecord(session, kMinusPrefixRecord).number();
  writeAt(session, 3, 50, "-# = " + dialing.longDistanceMinus.substr(0, 24));
  screen.moveCursor(4, 1);
  reverseColours(session);
  print(session, "   Name" + Bytes(29, ' ') + "Phone #   Comm Param  Echo Mesg Strip Pace ");
  normalColours(session);
  for (int entry = kDirectoryListing.firstItem(page); entry <= kDirectoryListing.lastItem(page); ++entry) drawEntryRow(session, entry);
  writeAt(session, 21, 1, "Dial entry #:             | or...");
  writeAt(session, 21, 39, "Enter: R to revise or add to directory");
  writeAt(session, 22, 46, "M for manual dialing");
  writeAt(session, 23, 42, "F / B to page through directory");
  writeAt(session, 24, 46, "X to exit to terminal");
  writeAt(session, 25, 27, "| For long distance service, precede entry # with +/-");
}

void openDialingDirectory(Session& session) {
  session.platform.speaker().beep();
  openDirectoryFile(session);
  Next next = Next::Redraw;
  for (;;) {
    // Runs before the drawing so that the new screen shows what was changed. The first pass starts
    // with Redraw, so revision always finds a directory screen already drawn.
    if (next == Next::Revise) revisionPrompt(session);
    showDirectoryScreen(session);
    next = dialingPrompt(session);
    if (next == Next::Leave) return;
  }
}

}  // namespace corvane
