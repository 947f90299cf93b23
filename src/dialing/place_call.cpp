/*
 * Turns a directory entry or a typed number into an open line and a dial command. An entry brings
 * its own line settings, echo, messages, stripping and pacing, while a typed number gets the
 * defaults. For an entry, the steps guarded by attempt come before the screen is cleared, so the
 * directory is still shown if one fails. Both ways end in placeCall, which also keeps the number
 * for redialing.
 */
#include "dialing/place_call.h"

#include <algorithm>

#include "dialing/directory_file.h"
#include "session/defaults_table.h"
#include "session/error_handler.h"
#include "session/file_slots.h"
#include "session/line_input.h"
#include "session/screen_text.h"
#include "session/status_line.h"

namespace corvane {

namespace {

// The code in three characters of the strip text: above 255 counts as 0.
int stripCode(ByteView digits) {
  const int code = wholeNumber(digits);
  if (code < 0) fail(ErrorCondition::IllegalFunctionCall, "a negative character code in the strip text");
  return code > 255 ? 0 : code;
}

// The line opened anew with lineSpec; a line lost earlier is back with it.
void reopenLine(Session& session) {
  session.line().closeLine();
  session.line().openLine(session.state.lineSpec);
  session.state.lineLost = false;
  session.state.rate450 = false;  // the line runs at the rate its specification names
}

}  // namespace

CommParams entryCommParams(const DialEntry& entry) {
  return CommParams(entrySpeed(entry.baud), entry.parity, entry.dataBits, entry.stopBits);
}

// Pair k starts at offset 8 * k - 8, with its replacement four characters on: "065/097/" turns
// code 65 into 97. A replacement code of 0 is stored as an empty text.
void applyEntryStripping(StripTable& table, const DialEntry& entry) {
  table.count = std::clamp<int>(entry.stripCount, 0, 3);
  for (int k = 1; k <= table.count; ++k) {
    const ByteView text(entry.stripText);
    const auto at = static_cast<std::size_t>(8 * k - 8);
    const int strip = stripCode(text.substr(at, 3));
    const int replacement = stripCode(text.substr(at + 4, 3));
    StripPair& pair = table.pairs[static_cast<std::size_t>(k - 1)];
    pair.strip = static_cast<char>(strip);
    pair.replacement = replacement == 0 ? Bytes() : Bytes(1, static_cast<char>(replacement));
  }
}

// The stored length cuts off the padding: "ab" padded with blanks and a length of 2 gives "=Pab".
Bytes entryPacingText(const DialEntry& entry) {
  const int length = std::clamp<int>(entry.pacingLength, 0, kPacingWidth);
  return length == 0 ? Bytes() : "=P" + entry.pacing.substr(0, static_cast<std::size_t>(length));
}

bool dialEntry(Session& session, int entry, ByteView typed, bool plus, bool minus) {
  SessionState& st = session.state;
  st.dialing.entryTyped = Bytes(typed);
  const DialEntry e = readDirectoryRecord(session, recordOfEntry(entry));
  st.commParams = entryCommParams(e);
  const CommParams& p = st.commParams;
  // reopenLine reads the specification from the session state, so it has to be complete before the
  // attempt below.
  st.lineSpec = session.defaults.commPort + p.baud() + "," + p.parity() + "," + p.dataBits() + "," + p.stopBits() +
                session.defaults.commInit;
  if (!attempt(session, FailureSite::DialingEntryLineOpening, ResumePoint::DirectoryRevisePrompt,
               [&] { reopenLine(session); }))
    return false;
  st.echoOn = e.echo == "Y";
  st.messagesOn = e.messages == "Y";
  if (!attempt(session, FailureSite::DialingEntryStripTable, ResumePoint::DirectoryRevisePrompt,
               [&] { applyEntryStripping(st.stripTable, e); }))
    return false;
  st.pacingText = entryPacingText(e);

  Screen& screen = session.screen();
  screen.clearScreen();
  screen.moveCursor(1, 1, true);
  printLine(session, "===DIALING " + e.name);
  Bytes number = e.number();
  if (plus) number = st.dialing.longDistancePlus + number;
  // With both signs the minus prefix ends up in front of the plus prefix.
  if (minus) number = st.dialing.longDistanceMinus + number;
  st.dialing.lastName = e.name;
  placeCall(session, number);
  // The directory file took over the capture slot; the entry has been read by now, so the capture
  // can have it back.
  reopenCapture(session);
  drawStatusLine(session);
  return true;
}

void manualDial(Session& session) {
  SessionState& st = session.state;
  print(session, "===DIAL PHONE #:");
  const Bytes answer = readLine(session, kPhoneWidth);
  // A typed number has no name, and the old one goes even when the user then cancels.
  st.dialing.lastName.clear();
  if (answer.empty()) {
    printLine(session, "(cancelled)");
    printProceed(session);
    session.screen().moveCursor({}, {}, true);
    return;
  }
  Bytes number = answer;
  // The sign itself is dropped: with a plus prefix of "1", "+5550100" is dialled as "15550100".
  if (answer[0] == '+') number = st.dialing.longDistancePlus + answer.substr(1);
  if (answer[0] == '-') number = st.dialing.longDistanceMinus + answer.substr(1);
  // Must come before reopenLine, which opens whatever lineSpec holds at that moment.
  resetToDefaults(session);
  reopenLine(session);
  placeCall(session, number);
  printLine(session);
  session.screen().moveCursor({}, {}, true);
}

// redialNumber includes the prefix but not the modem command, which redial puts in front again
// itself. Callers set lastName first, as redial shows it.
void placeCall(Session& session, ByteView number) {
  SessionState& st = session.state;
  st.redialNumber = Bytes(number);
  session.line().sendLine(st.dialing.modemCommand + st.redialNumber);
  st.dialing.callStart = timeText(session.platform.clock());
}

}  // namespace corvane
