// Prompts at fixed places of the screen, for the full-screen commands (defaults,
// parameters, key and dialing directories): a field to type into, a yes/no question,
// a menu key, entry numbers, and the blanking of what was typed.
#pragma once
#include <optional>

#include "session/session.h"

namespace corvane {

// Where an answer is typed: the prompt (if any) at row, column, the answer right after
// it, at most `limit` bytes (0 means 255, as for readLine).
struct Field {
  int row = 1;
  int column = 1;
  int limit = 0;
  Bytes prompt;
  // Shown in the field and edited on (backspace removes it too); counts to the limit.
  Bytes initial;

  int answerColumn() const { return column + static_cast<int>(prompt.size()); }
};

// A line always ends with Enter; these are the answers the screens tell apart.
enum class FieldEnd {
  Enter,   // Enter alone: nothing typed, the value stays as it was
  Space,   // a single space, then Enter: the value becomes empty
  Escape,  // Escape, then Enter: the user wants out
  Text,    // anything else, then Enter
};

struct FieldAnswer {
  Bytes text;  // as readLine answers it: the C/R substitute stored as 13
  FieldEnd end = FieldEnd::Enter;

  // The value after this answer: Enter alone keeps `old`, a single space empties it,
  // anything else (a lone Escape too) is the new value.
  Bytes revised(ByteView old) const;
};

// Writes the prompt at the field's place, shows the initial text, and reads the answer
// with the cursor visible.
FieldAnswer editField(Session& session, const Field& field);

// Refuses an answer typed into the field: a beep, the typed cells blanked, the cursor
// back where the answer starts, ready for the field to be read again.
void refuseAnswer(Session& session, const Field& field, ByteView typed);

// `count` blanks from row, column on, in the present colours, cut at the row's end (it
// never wraps or scrolls); the cursor is then at row, column.
void blankCells(Session& session, int row, int column, int count);

enum class YesNo { Yes, No, Nothing, Other };  // Nothing: Enter alone, in the line form
enum class AnswerBy {
  Key,   // one key, written after the question (an extended key counts as byte 0)
  Line,  // a line of at most one byte (backspace and Enter as in readLine)
};
// The question at row, column, the cursor visible, answered by a key or a line; the
// answer is upper-cased before it is judged. The key form writes nothing after the key.
YesNo askYesNo(Session& session, int row, int column, ByteView question, AnswerBy by);

// Waits for a one-byte key whose upper-case form is one of `choices` and answers that
// upper-case byte; every other key (extended keys too) beeps and is waited past.
// Nothing is written.
char chooseKey(Session& session, ByteView choices);

// An entry number typed at a prompt: the answer's number as settings texts are read
// ("2.6" of "2.6x"; 0 when there is none). None when it is below `low` or above `high`;
// otherwise it is rounded to the nearest whole number, halves away from zero (2.6
// gives 3). Bounds read without refusal are settings' wholeNumber.
std::optional<int> numberInRange(ByteView text, int low, int high);

}  // namespace corvane
