/*
 * Puts up the revision prompt on rows 21 to 25, reads one choice and carries it out: a header
 * text, a cleared range, or one entry of the page shown. An entry is revised on a copy of its
 * record; each answer goes into the copy and is drawn at once on the entry's listing row, and the
 * record reaches the file when the user accepts the whole. Question texts, answer limits and
 * columns come from kEntryFields. The directory file must be open beforehand, since the reads and
 * writes go through it.
 */
#include "dialing/directory_revision.h"

#include "dialing/dial_entry.h"
#include "dialing/directory_file.h"
#include "dialing/entry_fields.h"
#include "session/defaults_table.h"
#include "session/line_input.h"
#include "session/screen_form.h"
#include "session/screen_text.h"

namespace corvane {

namespace {

void writeAt(Session& session, int row, int column, ByteView text) {
  session.screen().moveCursor(row, column);
  print(session, text);
}

// Row 21 is blanked from column 27 to 78, so a label at its left, such as "Revise/add entry #:",
// stays until a caller writes over it.
void clearPromptArea(Session& session) {
  writeAt(session, 21, 27, Bytes(52, ' '));
  for (int row = 22; row <= 25; ++row) writeAt(session, row, 1, Bytes(79, ' '));
  session.screen().moveCursor({}, {}, true);
}

void clearQuestionRow(Session& session) {
  Screen& screen = session.screen();
  screen.moveCursor(22, 1, false);
  print(session, Bytes(79, ' '));
  screen.moveCursor(22, 1, true);
}

// The question at the cursor and its answer, upper-cased when asked to be.
Bytes ask(Session& session, ByteView question, int limit, bool upper = false) {
  print(session, question);
  const Bytes answer = readLine(session, limit);
  return upper ? toUpper(answer) : answer;
}

// The question about a field, on the question row, answered as its table says.
Bytes askFor(Session& session, const EntryField& field) {
  return ask(session, field.question, field.answerLimit, field.upperCase);
}

// Padding the label to 79 columns covers the prompt that clearPromptArea leaves at the left of row
// 21. The answer starts one blank after the label: "Long distance +#:" has 17 characters, so it is
// typed from column 19. An empty answer is written too and so empties the record, unlike in
// reviseEntry, where it keeps the old value. Only the file changes here; the values in
// session.state.dialing are loaded again when the directory is drawn.
void changeHeaderRecord(Session& session, long record, ByteView label) {
  clearPromptArea(session);
  writeAt(session, 21, 1, leftAligned(label, 79));
  session.screen().moveCursor(21, static_cast<int>(label.size()) + 2);
  const Bytes text = readLine(session, kPhoneWidth);
  writeDirectoryRecord(session, record, textRecord(text));
}

// KeepAndPace: the old text and count stand, and the row needs no redrawing. ShowCount: both were
// replaced, and the caller draws the new count.
enum class StripEnd { KeepAndPace, ShowCount };

// The new strip text, typed whole and checked for its groups of eight.
StripEnd stripTextDialogue(Session& session, DialEntry& work) {
  for (;;) {
    clearPromptArea(session);
    writeAt(session, 22, 1, "old strip/cnvt string: " + work.stripText);
    printLine(session);
    session.screen().moveCursor(23, 1);
    if (ask(session, "change this (y/n)? ", 1, true) != "Y") {
      // The question takes 19 columns and its answer one.
      blankCells(session, 23, 1, 20);
      return StripEnd::KeepAndPace;
    }
    Bytes filled;
    for (;;) {
      writeAt(session, 24, 1, "(please refer to instructions in the documentation)");
      session.screen().moveCursor(23, 1);
      filled = ask(session, "new strip/cnvt string: ", 24);
      filled.resize(kStripTextWidth, '/');
      writeAt(session, 21, 40, "new string ok (y/n)?" + Bytes(20, ' '));
      session.screen().moveCursor(21, 61);
      // Anything but "N" accepts the string, an empty answer included; "N" asks for it again.
      if (toUpper(readLine(session, 1)) != "N") break;
      writeAt(session, 23, 1, Bytes(79, ' '));
      printLine(session);
    }
    const std::size_t at = filled.find("//") + 1;  // 1-based; the filling always holds "//"
    // A group is three digits, a separator, three digits and a separator, so the first "//" must
    // end a group. "065/097" is filled up from its eighth character, which gives at = 8 and a
    // count of 1; two groups give 16 and a count of 2. "065/09" gives 7 and is refused. An empty
    // answer gives 1, meaning no groups.
    if (at == 1 || at % 8 == 0) {
      work.stripCount = static_cast<std::int16_t>(at == 1 ? 0 : at / 8);
      work.stripText = filled;
      return StripEnd::ShowCount;
    }
    // The refused string is dropped and the dialogue begins again at its first question, with the
    // old text still in work.
    session.platform.speaker().beep();
  }
}

// The entry must be on the page shown, because its row is worked out from that page. `typed`
// serves only to name the entry in the last question.
void reviseEntry(Session& session, int entry, ByteView typed) {
  const EntryFieldTable& f = kEntryFields;
  DialEntry buffer = readDirectoryRecord(session, recordOfEntry(entry));
  const int row = kDirectoryListing.rowOf(session.state.dialing.page, entry, kFirstEntryRow);
  for (;;) {
    DialEntry w = buffer;
    clearPromptArea(session);
    session.screen().moveCursor(22, 1);
    if (const Bytes a = askFor(session, f.name); !a.empty()) w.name = leftAligned(a, kNameWidth);
    writeAt(session, row, f.name.column, leftAligned(w.name, f.name.width));
    clearQuestionRow(session);

    if (const Bytes a = askFor(session, f.phone); !a.empty()) w.setNumber(a);
    const Bytes number = w.number();
    const auto shown = static_cast<std::size_t>(f.phone.width);
    writeAt(session, row, f.phone.column,
            number.size() > shown ? number.substr(number.size() - shown) : rightAligned(number, f.phone.width));
    clearQuestionRow(session);

    // Any answer other than "Y" or an empty one opens the four questions, not just "N".
    if (const Bytes a = ask(session, "Communications parameters ok (y/n)? ", 1, true); !a.empty() && a != "Y") {
      clearQuestionRow(session);
      // Right-aligned, as the field is kept: "300" becomes " 300".
      if (const Bytes b = askFor(session, f.baud); !b.empty()) w.baud = rightAligned(b, kBaudWidth);
      writeAt(session, row, f.baud.column, w.baud);
      clearQuestionRow(session);
      if (const Bytes b = askFor(session, f.parity); !b.empty()) w.parity = b;
      writeAt(session, row, f.parity.column, w.parity);
      clearQuestionRow(session);
      if (const Bytes b = askFor(session, f.dataBits); !b.empty()) w.dataBits = b;
      writeAt(session, row, f.dataBits.column, w.dataBits);
      clearQuestionRow(session);
      if (const Bytes b = askFor(session, f.stopBits); !b.empty()) w.stopBits = b;
      writeAt(session, row, f.stopBits.column, w.stopBits);
    }
    clearQuestionRow(session);
    if (const Bytes a = askFor(session, f.echo); !a.empty()) w.echo = a == "Y" ? "Y" : "N";
    writeAt(session, row, f.echo.column, w.echo);
    clearQuestionRow(session);
    if (const Bytes a = askFor(session, f.messages); !a.empty()) w.messages = a == "Y" ? "Y" : "N";
    writeAt(session, row, f.messages.column, w.messages);

    // Stays false when the count was left alone, so the strip column keeps what the listing drew.
    // The question comes back until the answer is empty, "0", "N" or "Y".
    bool showCount = false;
    for (;;) {
      clearQuestionRow(session);
      const Bytes a = askFor(session, f.strip);
      if (a.empty()) break;
      if (a == "0" || a == "N") {
        w.stripCount = 0;
        w.stripText = Bytes(kStripTextWidth, '/');
        showCount = true;
        break;
      }
      if (a == "Y") {
        showCount = stripTextDialogue(session, w) == StripEnd::ShowCount;
        break;
      }
      session.platform.speaker().beep();
    }
    if (showCount) {
      // Takes away what the strip dialogue left on rows 21 to 24.
      clearPromptArea(session);
      // The count's one digit, between the blanks of its field.
      writeAt(session, row, f.strip.column + 1, w.stripCount == 0 ? Bytes("N") : std::to_string(w.stripCount));
    }

    clearQuestionRow(session);
    const Bytes pacing = askFor(session, f.pacing);
    // Pacing characters are kept as typed, so this answer is not upper-cased and both cases of "n"
    // are tested. The length is stored beside the padded text because the padding could not be
    // told from blanks that were typed.
    if (pacing == "0" || pacing == "N" || pacing == "n") {
      w.pacing = leftAligned("N", kPacingWidth);
      w.pacingLength = 0;
      writeAt(session, row, f.pacing.column, "  N  ");
    } else if (!pacing.empty()) {
      w.pacing = leftAligned(pacing, kPacingWidth);
      w.pacingLength = static_cast<std::int16_t>(pacing.size());
      writeAt(session, row, f.pacing.column, "p=" + w.pacing);
    }

    // Kept before the question, so that after a "no" the next round starts from the answers just
    // given, not from the record in the file.
    buffer = w;
    clearPromptArea(session);
    session.screen().moveCursor(22, 1);
    const Bytes ok = ask(session, "Is entry #" + Bytes(typed) + " ok (y/n)? ", 1, true);
    if (ok.empty() || ok == "Y") {
      writeDirectoryRecord(session, recordOfEntry(entry), buffer);
      return;
    }
    blankCells(session, 22, 1, 35);
  }
}

void clearEntries(Session& session) {
  clearPromptArea(session);
  session.screen().moveCursor(21, 1);
  int first = wholeNumber(ask(session, "Clear directory from entry #:", 2));
  // A first number below 1 is moved past the last entry, so the range is empty and no entry is
  // cleared. A last number too high is cut instead: 5 and 99 clear entries 5 to 60.
  if (first < 1) first = kDirectoryEntries + 1;
  int last = wholeNumber(ask(session, " ... through entry #:", 2));
  if (last > kDirectoryEntries) last = kDirectoryEntries;
  printLine(session);
  if (ask(session, "-- Are you sure (y/n)? ", 1, true) == "Y") initializeDirectory(session, first, last);
}

}  // namespace

void revisionPrompt(Session& session) {
  Screen& screen = session.screen();
  clearPromptArea(session);
  screen.moveCursor(21, 1, false);
  printLine(session, "Revise/add entry #:       | or...");
  writeAt(session, 21, 39, "Enter:  M to change modem command");
  writeAt(session, 22, 43, "+ / - to change long distance #s");
  writeAt(session, 23, 47, "C to clear directory entries");
  writeAt(session, 24, 47, "X to exit to dialing prompt");
  const Field field{21, 20, 2, {}, {}};
  const int page = session.state.dialing.page;
  for (;;) {
    const Bytes typed = editField(session, field).text;
    const Bytes answer = toUpper(typed);
    if (answer == "M") return changeHeaderRecord(session, kModemCommandRecord, "Modem dialing command:");
    if (answer == "+") return changeHeaderRecord(session, kPlusPrefixRecord, "Long distance +#:");
    if (answer == "-") return changeHeaderRecord(session, kMinusPrefixRecord, "Long distance -#:");
    if (answer == "C") return clearEntries(session);
    if (answer == "X") return;
    // Only entries of the page shown are taken, since reviseEntry draws its answers on the entry's
    // row.
    if (const auto entry = numberInRange(answer, kDirectoryListing.firstItem(page), kDirectoryListing.lastItem(page)))
      return reviseEntry(session, *entry, typed);
    refuseAnswer(session, field, typed);
  }
}

}  // namespace corvane
