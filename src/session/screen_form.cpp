/*
 * Runs the prompts of the full-screen commands: it places the cursor, writes the question, waits
 * for a line or a key and sorts the answer into a few cases. A caller typically loops over
 * editField, checks the text, and calls refuseAnswer before asking again. Nothing is kept between
 * calls except the cursor and what is on the screen.
 */
#include "session/screen_form.h"

#include <algorithm>
#include <cmath>

#include "platform/control_codes.h"
#include "session/defaults_table.h"
#include "session/line_input.h"
#include "session/screen_text.h"

namespace corvane {

namespace {

FieldEnd endOf(ByteView text) {
  if (text.empty()) return FieldEnd::Enter;
  if (text == " ") return FieldEnd::Space;
  if (text.size() == 1 && text[0] == kEscape) return FieldEnd::Escape;
  return FieldEnd::Text;
}

// Only the exact single letter counts: "y" gives Yes, while "yes" or a space gives Other.
YesNo judged(ByteView answer) {
  const Bytes upper = toUpper(answer);
  if (upper.empty()) return YesNo::Nothing;
  if (upper == "Y") return YesNo::Yes;
  if (upper == "N") return YesNo::No;
  return YesNo::Other;
}

}  // namespace

Bytes FieldAnswer::revised(ByteView old) const {
  switch (end) {
    case FieldEnd::Enter:
      return Bytes(old);
    case FieldEnd::Space:
      return {};
    default:
      return text;
  }
}

FieldAnswer editField(Session& session, const Field& field) {
  Screen& screen = session.screen();
  screen.moveCursor(field.row, field.column, true);
  print(session, field.prompt);
  showTyped(session, field.initial);
  // The limit means the same with or without a starting text.
  const int limit = field.limit <= 0 ? 255 : field.limit;
  FieldAnswer answer;
  answer.text = readLineContinuing(session, limit, field.initial);
  answer.end = endOf(answer.text);
  return answer;
}

void refuseAnswer(Session& session, const Field& field, ByteView typed) {
  session.platform.speaker().beep();
  blankCells(session, field.row, field.answerColumn(), static_cast<int>(typed.size()));
}

void blankCells(Session& session, int row, int column, int count) {
  Screen& screen = session.screen();
  // With 80 columns, 5 cells from column 78 stop at 80; a count of 0 clears nothing but still
  // moves the cursor.
  const int last = std::min(column + count - 1, screen.width());
  if (count > 0 && column <= last) screen.clearRegion(row, column, row, last, screen.colours());
  screen.moveCursor(row, column);
}

YesNo askYesNo(Session& session, int row, int column, ByteView question, AnswerBy by) {
  if (by == AnswerBy::Line) return judged(editField(session, {row, column, 1, Bytes(question), {}}).text);
  session.screen().moveCursor(row, column, true);
  print(session, question);
  const Key key = waitKey(session.platform);
  // There is always one byte here, so the key form never answers Nothing: Enter comes out as
  // Other.
  const Bytes typed(1, key.extended ? '\0' : static_cast<char>(key.code));
  print(session, typed);
  return judged(typed);
}

// The key is upper-cased but `choices` is not, so its letters must be given in upper case or they
// never match.
char chooseKey(Session& session, ByteView choices) {
  for (;;) {
    const Key key = waitKey(session.platform);
    if (!key.extended) {
      const char upper = toUpper(Bytes(1, static_cast<char>(key.code)))[0];
      if (choices.find(upper) != ByteView::npos) return upper;
    }
    session.platform.speaker().beep();
  }
}

std::optional<int> numberInRange(ByteView text, int low, int high) {
  // The bounds are checked before rounding: with low 1, "0.6" is refused although it would round
  // to 1.
  const double value = numericValue(text);
  if (value < low || value > high) return std::nullopt;
  return static_cast<int>(std::round(value));  // halves away from zero; stays in range
}

}  // namespace corvane
