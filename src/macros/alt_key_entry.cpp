/*
 * Lets the user give one of ten Alt keys a string, typed on row 25 while received data goes on
 * being shown. One loop polls the keyboard in two steps, told apart by tempAltPick: first a digit
 * names the key, then what is typed gathers in a buffer until Return stores it. With no key
 * waiting the loop turns to the line, which takes the cursor away, so each pass begins by putting
 * it back. If the line fails, nothing is stored.
 */
#include "macros/alt_key_entry.h"

#include <algorithm>
#include <cstdint>

#include "platform/control_codes.h"
#include "session/error_handler.h"
#include "session/line_input.h"
#include "session/resume.h"
#include "session/screen_text.h"
#include "session/status_line.h"

namespace corvane {

namespace {

constexpr int kRow = 25;
constexpr int kDigitColumn = 17;
constexpr int kKeyColumn = 19;
constexpr int kTextColumn = 15;
constexpr int kLimitColumn = 64;
constexpr int kLimitNoteColumn = 66;
// A 51st byte is taken; the key after it cuts the string to 49 and is refused.
constexpr std::size_t kRefusedFrom = kAltKeyLength + 1;
constexpr std::size_t kCutTo = kAltKeyLength - 1;

constexpr char kPointer = '\x10';
constexpr char kLeftBracket = '\xc6';   // ╞
constexpr char kRightBracket = '\xb5';  // ╡

bool anyAltKeyString(const Session& session) {
  const auto& keys = session.state.macros.tempAltStrings;
  return std::any_of(keys.begin(), keys.end(), [](const Bytes& k) { return !k.empty(); });
}

// The entry's flags are down however it ends.
struct EntryFlags {
  explicit EntryFlags(SessionState& st) : state(st) { state.tempAltPick = true; }
  ~EntryFlags() { state.tempAltPick = state.tempAltEntry = false; }
  EntryFlags(const EntryFlags&) = delete;
  EntryFlags& operator=(const EntryFlags&) = delete;
  SessionState& state;
};

class AltKeyEntry {
 public:
  explicit AltKeyEntry(Session& session) : session_(session), st_(session.state) {}

  std::optional<Bytes> run() {
    EntryFlags flags(st_);
    for (;;) {
      placeCursor();
      const std::optional<Key> key = session_.platform.pollKey();
      if (!key) {
        if (!showIncoming()) return givenUp();
        continue;
      }
      if (st_.tempAltPick) {
        takeDigit(*key);
        continue;
      }
      // Tested before Backspace and Return, so at 51 bytes these are refused and cut the string
      // like any other key.
      if (buffer_.size() >= kRefusedFrom) {
        refuseKey();
        continue;
      }
      if (!key->extended && key->code == kBackspace) {
        if (!buffer_.empty()) {
          eraseLeft(session_);
          buffer_.pop_back();
        }
        continue;
      }
      if (!key->extended && key->code == kReturn) return finish();
      takeKey(*key);
    }
  }

 private:
  void put(int column, ByteView text) { putOnStatusRow(session_, column, text); }

  void placeCursor() {
    // The column follows the bytes held: 15 for an empty buffer, 18 after three.
    const int column = st_.tempAltPick ? kDigitColumn : kTextColumn + static_cast<int>(buffer_.size());
    session_.screen().moveCursor(kRow, column, true);
  }

  // What arrives while the entry waits is shown at the terminal's place; the cursor
  // comes back to row 25 afterwards. False when the line failed: the handler has told
  // the user and the entry is given up.
  bool showIncoming() {
    try {
      if (session_.line().pendingCount() == 0) {
        session_.platform.idle(session_.platform.keyboard().pendingDeadline());
        return true;
      }
      st_.tempAltEntry = true;
      // The terminal's own cursor must be back before the bytes are drawn, or they would land on
      // row 25.
      restoreCursor(session_);
      session_.terminalSteps.processIncoming(session_);  // keeps the cursor in savedRow/savedColumn
    } catch (const Failure& failure) {
      recover(session_, failure, FailureSite::IncomingData, ResumePoint::TerminalLoop);
      return false;
    } catch (const Resume& resume) {
      // A resume to any other point passes on to the callers; EntryFlags lowers the flags on the
      // way.
      if (resume.point != ResumePoint::TerminalLoop) throw;
      return false;
    }
    return true;
  }

  std::optional<Bytes> givenUp() {
    // Lowered before the row is drawn; EntryFlags would do it only after.
    st_.tempAltEntry = st_.tempAltPick = false;
    // A lost line has its own message on row 25.
    if (!st_.lineLost) drawStatusLine(session_);
    return std::nullopt;
  }

  // Anything but a digit beeps and leaves tempAltPick up, so the wait goes on.
  void takeDigit(Key key) {
    session_.screen().moveCursor(kRow, kKeyColumn);
    if (key.extended || key.code < '0' || key.code > '9') {
      session_.platform.speaker().beep();
      return;
    }
    // Key 0 counts as the tenth: '1' gives slot 0 in finish, '0' slot 9.
    entryKey_ = key.code == '0' ? 10 : key.code - '0';
    st_.tempAltPick = false;
    st_.tempAltEntry = true;
    buffer_.clear();
    normalColours(session_);
    put(1, Bytes(5, kPointer) + " Alt-" + numberText(entryKey_) + kLeftBracket + "    " + kRightBracket);
  }

  void refuseKey() {
    // From 51 bytes to 49 the next column is 15 + 49 = 64, where the blank goes, with the bracket
    // on 65 and the note from 66.
    buffer_.resize(kCutTo);
    normalColours(session_);
    put(kLimitColumn, Bytes(" ") + kRightBracket);
    session_.platform.speaker().beep();
    put(kLimitNoteColumn, "(max 50 chrs.)");
  }

  void takeKey(Key key) {
    const int column = kTextColumn + static_cast<int>(buffer_.size());
    const Bytes typed = key.text();
    const auto first = static_cast<std::uint8_t>(typed[0]);
    if (first > 31) {
      normalColours(session_);
      put(column, typed.substr(0, 1));
    } else {
      highlightColours(session_);
      // A control byte shows as the character 64 above it, highlighted: 3 appears as C.
      put(column, Bytes(1, static_cast<char>(first + 64)));
      normalColours(session_);
    }
    // The four blanks wipe the previous bracket: a key on column 15 puts it on 20, the next on 16
    // blanks 17 to 20 and puts it on 21.
    put(column + 1, Bytes("    ") + kRightBracket);
    const ByteView sub = st_.crSubstitute;
    const bool substitute = !key.extended && !sub.empty() && static_cast<std::uint8_t>(sub[0]) == key.code;
    // Return itself ends the entry, so the substitute character is how a carriage return gets into
    // the string; the row shows the character as typed.
    buffer_ += substitute ? Bytes(1, static_cast<char>(kReturn)) : typed;
  }

  // A single space clears the key's string, and an empty entry leaves the old one. The result is
  // empty Bytes while any key has a string, else nullopt with the help line drawn.
  std::optional<Bytes> finish() {
    Bytes& target = st_.macros.tempAltStrings[static_cast<std::size_t>(entryKey_ - 1)];
    if (buffer_ == " ") {
      target.clear();
    } else if (!buffer_.empty()) {
      target = buffer_;
    }
    buffer_.clear();
    st_.tempAltEntry = false;
    drawAltKeyRow(session_);
    restoreCursor(session_);
    if (anyAltKeyString(session_)) return Bytes{};
    drawHelpLine(session_);
    return std::nullopt;
  }

  Session& session_;
  SessionState& st_;
  int entryKey_ = 0;
  Bytes buffer_;
};

}  // namespace

std::optional<Bytes> altKeyEntry(Session& session) {
  session.platform.speaker().beep();
  normalColours(session);
  Screen& screen = session.screen();
  screen.moveCursor(kRow, 1);
  screen.writeText(Bytes("  set Alt-(1-0):  ") + kRightBracket);
  return startAltEntry(session);
}

std::optional<Bytes> startAltEntry(Session& session) { return AltKeyEntry(session).run(); }

}  // namespace corvane
