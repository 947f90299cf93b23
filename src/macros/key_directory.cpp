/*
 * Runs a key-driven loop that draws ten strings at a time from the session's macro state and, on
 * R, takes one key through choosing, reading its record, editing and writing it back. The pages
 * are drawn from memory, so a revision has to reach both the file and functionKeyStrings for the
 * next redraw to agree with the disk. From the first revision on, the key file sits in the
 * session's capture slot, also while the user pages on. Both ways out, leave() and giveUp(),
 * therefore call reopenCapture.
 */
#include "macros/key_directory.h"

#include <algorithm>
#include <cstdint>

#include "macros/key_file.h"
#include "platform/scan_codes.h"
#include "session/error_handler.h"
#include "session/file_slots.h"
#include "session/listing_pages.h"
#include "session/screen_form.h"
#include "session/screen_text.h"

namespace corvane {

namespace {

// The box is 40 cells wide, columns 39 to 78. Its 38 inner cells hold a key line exactly: 2 for
// the number, 3 for " = " and 33 for the text, so these constants have to change together.
constexpr int kBoxColumn = 39;
constexpr std::size_t kInner = 38;
constexpr std::size_t kShownBytes = 33;
// Ten keys from row 5 on fill rows 5 to 14, just above the divider on row 15.
constexpr int kFirstKeyRow = 5;
constexpr int kKeysPerPage = 10;
constexpr ListingPages kPages{4, kKeysPerPage};
constexpr const char* kPageLabels[] = {"Func", " Alt", "Shft", "Ctrl"};

constexpr char kVertical = '\xb3';  // │
constexpr char kDouble = '\xcd';    // ═
constexpr char kSingle = '\xc4';    // ─
constexpr const char* kEnterGlyph = "\x11\xc4\xd9";  // ◄─┘

Bytes rule(char left, char fill, char right) {
  Bytes line(1, left);
  line.append(kInner, fill);
  line += right;
  return line;
}

class KeyDirectory {
 public:
  explicit KeyDirectory(Session& session) : session_(session), st_(session.state) {}

  // A Failure anywhere in the browsing, even while leave() reopens the capture, ends in giveUp(),
  // which throws Resume instead of returning.
  void run() {
    if (!st_.wideScreen) session_.emulation->setColumns(80);  // the box needs the right half of 80 columns
    session_.platform.speaker().beep();
    try {
      browse();
    } catch (const Failure& failure) {
      giveUp(failure);
    }
  }

 private:
  // 1 to 4, since label() indexes its table with page - 1. It lives in the session state, so the
  // page outlasts this object.
  int& page() { return st_.macros.directoryPage; }
  ByteView label() const { return kPageLabels[st_.macros.directoryPage - 1]; }

  // The text at row, column, cut at the row's end so that it never wraps.
  void at(int row, int column, ByteView text) {
    Screen& screen = session_.screen();
    // The cells left, counting the column itself: column 39 of 80 leaves 42. With none left,
    // nothing is printed and the cursor stays where it was.
    const int room = screen.width() - column + 1;
    if (room <= 0) return;
    screen.moveCursor(row, column);
    print(session_, text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(room))));
  }

  // The outer loop draws, the inner one waits for keys: a key without a meaning here beeps and
  // leaves the box as drawn.
  void browse() {
    for (;;) {
      drawDirectory();
      for (bool redraw = false; !redraw;) {
        session_.screen().moveCursor(16, 46, true);
        const Key key = waitKey(session_.platform);
        // An extended key becomes 0, so that a scan code equal to a letter's code is not taken for
        // that letter.
        const char typed = key.extended ? '\0' : toUpper(Bytes(1, static_cast<char>(key.code)))[0];
        switch (typed) {
          case 'R':
            if (!revise()) return leave();
            redraw = true;
            break;
          case 'X':
            return leave();
          case 'F':
            page() = kPages.next(page());
            redraw = true;
            break;
          case 'B':
            page() = kPages.previous(page());
            redraw = true;
            break;
          default:
            session_.platform.speaker().beep();
        }
      }
    }
  }

  // Rows 3 and 4 are printed in pieces: at() places the first, and the others follow at the cursor
  // without being cut at the edge. Their widths must add up to 40, on row 3 as 1 + 15 + 4 + 6 + 13
  // + 1.
  void drawDirectory() {
    Screen& screen = session_.screen();
    screen.moveCursor({}, {}, false);
    normalColours(session_);
    at(1, kBoxColumn, rule('\xd5', kDouble, '\xb8'));
    at(2, kBoxColumn, Bytes(1, kVertical) + "     ===FUNCTION KEY DIRECTORY===     " + kVertical);
    at(3, kBoxColumn, Bytes(1, kVertical) + Bytes(15, ' '));
    highlightColours(session_);
    print(session_, label());
    normalColours(session_);
    print(session_, " F1-10" + Bytes(13, ' ') + kVertical);
    at(4, kBoxColumn, Bytes(1, kVertical));
    reverseColours(session_);
    print(session_, "F-   Input String" + Bytes(21, ' '));
    normalColours(session_);
    print(session_, Bytes(1, kVertical));
    for (int i = 1; i <= kKeysPerPage; ++i) drawKeyLine(i);
    screen.moveCursor({}, {}, true);
    at(15, kBoxColumn, rule('\xc6', kDouble, '\xb5'));
    drawLowerBox();
    at(16, 40, "Press:  R to revise " + Bytes(label()) + "-F assignments");
    at(17, 44, "F / B to page through directory");
    at(18, 48, "X to exit to terminal");
  }

  // Bytes after the 33rd are not shown, and a shorter string is filled with spaces, which keeps
  // the right border in column 78.
  void drawKeyLine(int i) {
    const SessionState& st = st_;
    const int n = kPages.firstItem(page()) + i - 1;
    const Bytes& text = st.macros.functionKeyStrings[static_cast<std::size_t>(n - 1)];
    const int row = kPages.rowOf(page(), n, kFirstKeyRow);
    Bytes number = std::to_string(i);
    // The count is unsigned: i stays at 10 or below, so the number has at most two digits and the
    // subtraction cannot wrap.
    number.insert(0, 2 - number.size(), ' ');
    at(row, kBoxColumn, Bytes(1, kVertical) + number + " = ");
    for (std::size_t k = 0; k < kShownBytes; ++k) {
      if (k >= text.size()) {
        print(session_, " ");
        continue;
      }
      // Unsigned, or CP437 codes from 128 up could turn negative and be drawn as control codes.
      const auto b = static_cast<std::uint8_t>(text[k]);
      if (b >= 32) {
        print(session_, Bytes(1, static_cast<char>(b)));
      } else if (b == 13 && !st.crSubstitute.empty()) {
        print(session_, st.crSubstitute.substr(0, 1));
      } else {
        // A control code shows as the character 64 above it, highlighted to tell it from a typed
        // letter: 7 as G, and 13 as M when no substitute is set.
        highlightColours(session_);
        print(session_, Bytes(1, static_cast<char>(b + 64)));
        normalColours(session_);
      }
    }
    print(session_, Bytes(1, kVertical));
    at(row, kBoxColumn + 40, "  ");
  }

  // Rows 16 to 19: the empty box under the divider.
  void drawLowerBox() {
    for (int row = 16; row <= 18; ++row) at(row, kBoxColumn, rule(kVertical, ' ', kVertical) + "  ");
    at(19, kBoxColumn, rule('\xd4', kDouble, '\xbe') + "  ");
  }

  // Choosing a key and typing its new string. False when the user left with X.
  bool revise() {
    drawLowerBox();
    closeSlot(session_.captureSlot);  // the key file borrows the capture file's slot
    session_.captureSlot = openKeyFile(session_);
    at(16, 40, "Press Func. key to revise:");
    at(18, 43, "or X to exit to terminal");
    const std::optional<Choice> choice = chooseFunctionKey();
    if (!choice) return false;
    File& file = *session_.captureSlot;
    // Read before the prompt, so that Enter alone can put back the same bytes.
    const Bytes record = readKeyRecord(file, choice->n);
    askNewString(*choice, file, record);
    return true;
  }

  struct Choice {
    int n;       // 1 to 40
    Bytes name;  // "Func-F 1", " Alt-F 3", ...
  };

  std::optional<Choice> chooseFunctionKey() {
    for (;;) {
      session_.screen().moveCursor(16, 66, true);
      const Key key = waitKey(session_.platform);
      if (!key.extended) {
        if (toUpper(Bytes(1, static_cast<char>(key.code))) == "X") return std::nullopt;
      } else if (const std::optional<Choice> choice = choiceFor(key.code)) {
        return choice;
      }
      session_.platform.speaker().beep();
    }
  }

  // Plain F keys count within the page shown, the shifted ones name their group whatever the page:
  // on page 3, F5 gives 10 * 2 + 5 = 25, as Shift-F5 does on any page.
  std::optional<Choice> choiceFor(scan::Code s) const {
    if (s >= scan::F1 && s <= scan::F10) {
      const int f = s - scan::F1 + 1;
      return Choice{kKeysPerPage * (st_.macros.directoryPage - 1) + f, Bytes(label()) + "-F" + joinedNumber(f)};
    }
    if (s >= scan::AltF1 && s <= scan::AltF10) return Choice{11 + s - scan::AltF1, " Alt-F" + joinedNumber(1 + s - scan::AltF1)};
    if (s >= scan::ShiftF1 && s <= scan::ShiftF10) return Choice{21 + s - scan::ShiftF1, "Shft-F" + joinedNumber(1 + s - scan::ShiftF1)};
    if (s >= scan::CtrlF1 && s <= scan::CtrlF10) return Choice{31 + s - scan::CtrlF1, "Ctrl-F" + joinedNumber(1 + s - scan::CtrlF1)};
    return std::nullopt;
  }

  void clearLowerScreen() {
    for (int row = 16; row <= 23; ++row) blankCells(session_, row, 1, 80);
    blankCells(session_, 24, 1, 79);
  }

  // Key n is record n + 1 in the file, behind the marker, but element n - 1 in memory: key 25 is
  // record 26 and element 24.
  void askNewString(const Choice& choice, File& file, const Bytes& record) {
    Screen& screen = session_.screen();
    screen.moveCursor({}, {}, false);
    normalColours(session_);
    at(15, 1, Bytes(80, kDouble));
    clearLowerScreen();
    screen.moveCursor({}, {}, true);
    at(16, 1, "New input string for " + choice.name + ":");
    at(20, 1, Bytes(80, kSingle));
    at(21, 1, "Use " + st_.crSubstitute.substr(0, 1) + " as substitute for carriage returns");
    at(22, 8, Bytes(kEnterGlyph) + " to leave key unchanged");
    at(23, 1, Bytes("<space>") + kEnterGlyph + " to clear key");
    const FieldAnswer answer = editField(session_, {17, 1, static_cast<int>(kKeyTextRoom), "\x10", {}});
    Bytes& key = st_.macros.functionKeyStrings[static_cast<std::size_t>(choice.n - 1)];
    if (answer.end == FieldEnd::Enter) {
      file.writeRecord(choice.n + 1, record);  // unchanged, byte for byte
    } else {
      const Bytes revised = answer.revised(key);
      // The file comes first: if the write throws, the string in memory is still the old one.
      writeKeyRecord(file, choice.n, revised);
      key = revised;
    }
    blankCells(session_, 15, 1, 80);
    clearLowerScreen();
    screen.moveCursor({}, {}, true);
  }

  // Also reached by X from within revise(), when the slot holds the key file.
  void leave() {
    drawLowerBox();
    at(16, 40, session_.edition.proceed);
    restoreCursor(session_);
    reopenCapture(session_);
  }

  // A failure of the key file (or of the capture file it gave way to): the capture
  // slot gets its file back once the handler has had its say, so that a capture goes on.
  void giveUp(const Failure& failure) {
    closeSlotQuietly(session_.captureSlot);
    const ResumePoint point = handleFailure(session_, failure, FailureSite::KeyDirectory);
    attempt(session_, FailureSite::KeyDirectory, point, [&] { reopenCapture(session_); });
    throw Resume{point};
  }

  Session& session_;
  SessionState& st_;
};

}  // namespace

void keyDirectory(Session& session) { KeyDirectory(session).run(); }

}  // namespace corvane
