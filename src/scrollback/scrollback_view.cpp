/*
 * Shows the stored rows on a screen of its own, put in front of the terminal's while the line goes
 * on being served. The loop paints, waits for a key and acts on it. Data taken in during the wait
 * can change the store, so places are kept as row numbers of the store and the top row is brought
 * back into range at each paint. A find leaves its match, cursor place and message for the next
 * paint to show.
 */
#include "scrollback/scrollback_view.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/control_codes.h"
#include "platform/scan_codes.h"
#include "scrollback/history_text.h"
#include "session/error_handler.h"
#include "session/resume.h"
#include "session/screen_text.h"
#include "transfer/file_prompt.h"

namespace corvane {

namespace {

constexpr int kTextRows = Screen::kRows - 1;
constexpr int kStatusRow = Screen::kRows;
constexpr Colour kStatusColour{0, 7};  // black on grey
constexpr Colour kFoundColour{0, 3};   // black on cyan
constexpr std::size_t kLongestFind = 60;
const Bytes kKeys = "\x18\x19 PgUp PgDn Home End /=find n=next S=save Esc";

// While it lives the terminal shows `picture` in place of the terminal's screen.
class InFront {
 public:
  // The platform is given the picture's address, so the picture must outlive this object. The
  // destructor brings the terminal's screen back on an exception too.
  InFront(Platform& platform, const Screen& picture) : platform_(platform) { platform.setFrontScreen(&picture); }
  ~InFront() { platform_.setFrontScreen(nullptr); }
  InFront(const InFront&) = delete;
  InFront& operator=(const InFront&) = delete;

 private:
  Platform& platform_;
};

class ScrollbackView {
 public:
  ScrollbackView(Session& session, const Scrollback& store) : session_(session), store_(store) {
    top_ = lastTop();
  }

  void run() {
    InFront front(session_.platform, picture_);
    for (;;) {
      paint();
      const std::optional<Key> key = nextKey();
      if (!key || !act(*key)) return;
    }
  }

 private:
  // With rows 0 to 99 kept, end is 100 and the last top 76, so rows 76 to 99 fill the 24 lines.
  // With fewer than 24 rows it is the oldest one.
  std::uint64_t lastTop() const { return store_.end() - std::min<std::uint64_t>(store_.size(), kTextRows); }

  // The key pressed; what arrives before it goes through the incoming path. None when
  // the line failed: the error handler has had its say and the view ends.
  std::optional<Key> nextKey() {
    for (;;) {
      if (std::optional<Key> key = session_.platform.pollKey()) return key;
      // The wait is entered only with nothing pending on the line; otherwise the data is worked
      // off first, with the keyboard polled between the steps.
      if (session_.line().pendingCount() == 0) {
        session_.platform.idle(session_.platform.keyboard().pendingDeadline());
        continue;
      }
      try {
        session_.terminalSteps.processIncoming(session_);
      } catch (const KeyInterrupt& interrupt) {
        // A key struck while data was being shown arrives as an exception; returned here, it
        // counts like a polled one and is not lost.
        return interrupt.key;
      } catch (const Failure& failure) {
        // The terminal comes to the front first, because the recovery writes its messages there
        // and may wait for a key. recover returns only when the program goes on in the terminal
        // loop; for any other point it throws Resume out of the view.
        session_.platform.setFrontScreen(nullptr);
        recover(session_, failure, FailureSite::IncomingData, ResumePoint::TerminalLoop);
        return std::nullopt;
      } catch (const Resume& resume) {
        if (resume.point != ResumePoint::TerminalLoop) throw;
        return std::nullopt;
      }
      paint();  // rows that came meanwhile count in row 25
    }
  }

  // False: the view ends.
  bool act(Key key) {
    // Cleared before the key acts, so that a result stays on row 25 until the next key and the
    // action can leave a new one.
    message_.clear();
    if (!key.extended) {
      switch (key.code) {
        case kEscape: return false;
        case '/': askAndFind(); return true;
        case 'n': case 'N': findAgain(); return true;
        case 's': case 'S': save(); return true;
        default: beep(); return true;
      }
    }
    const std::int64_t page = kTextRows;
    switch (key.code) {
      case scan::AltB: case scan::ShiftPgUp: return false;
      case scan::Up: moveBy(-1); break;
      case scan::Down: moveBy(1); break;
      case scan::PgUp: moveBy(-page); break;
      case scan::PgDn: moveBy(page); break;
      case scan::Home: top_ = store_.first(); break;
      case scan::End: top_ = lastTop(); break;
      // The hidden cursor goes to the row's first or last column, which a narrow
      // terminal's part follows.
      case scan::Left: column_ = 1; break;
      case scan::Right: column_ = Screen::kMaxColumns; break;
      default: beep(); break;
    }
    // After a move the match no longer sets the hidden cursor's row; paint then uses the last row
    // shown.
    cursorRow_ = 0;
    return true;
  }

  void moveBy(std::int64_t rows) {
    // Reckoned with a sign, as top_ has none: a page up from row 10 gives -14, held at 0 and then
    // raised to the oldest row. Unsigned, it would wrap to a huge number and land at the newest
    // rows.
    const auto top = static_cast<std::int64_t>(top_) + rows;
    top_ = static_cast<std::uint64_t>(std::max<std::int64_t>(top, 0));
    keepInRange();
  }

  // std::clamp requires an upper bound not below the lower one, which the max ensures.
  void keepInRange() { top_ = std::clamp(top_, store_.first(), std::max(store_.first(), lastTop())); }

  void paint() {
    keepInRange();
    Scrollback::Row row;
    for (int r = 1; r <= kTextRows; ++r) {
      const std::uint64_t n = top_ + static_cast<std::uint64_t>(r - 1);
      store_.row(n, row);  // blank past the newest
      // The match is tied to its row number, so the colour moves with the text as the view
      // scrolls. The search keeps a match within the row's kept columns, which keeps this index in
      // range.
      if (match_ && match_->row == n) {
        for (int c = match_->column; c < match_->column + match_->length; ++c) row[static_cast<std::size_t>(c)].colour = kFoundColour;
      }
      picture_.putCells(r, row);
    }
    Bytes where = " Scrollback ";
    if (store_.size() == 0) {
      where += "empty";
    } else {
      // Positions count from 1 at the oldest row kept: with first 500, end 600 and top 576 the
      // status reads 77-100/100.
      const std::uint64_t last = std::min(top_ + kTextRows, store_.end());
      where += std::to_string(top_ - store_.first() + 1) + "-" + std::to_string(last - store_.first()) + "/" +
               std::to_string(store_.size());
    }
    showStatus(where + "  " + (message_.empty() ? kKeys : message_));
    // Hidden, but a small terminal shows the part around it: the text found, or the
    // last row shown.
    const auto shown = static_cast<int>(std::min<std::uint64_t>(store_.end() - top_, kTextRows));
    // An empty store shows no rows, and the cursor still needs a valid one, hence at least 1.
    picture_.moveCursor(cursorRow_ > 0 ? cursorRow_ : std::max(shown, 1), column_, false);
  }

  void showStatus(ByteView text) {
    Scrollback::Row row;
    row.fill(Cell{' ', kStatusColour});
    // A text longer than the row is cut; a shorter one leaves blanks that wipe the status before
    // it.
    for (std::size_t c = 0; c < text.size() && c < row.size(); ++c)
      row[c].ch = static_cast<decltype(Cell::ch)>(static_cast<unsigned char>(text[c]));
    picture_.putCells(kStatusRow, row);
  }

  void beep() { session_.platform.speaker().beep(); }

  // The text to find, typed on row 25; none when Esc or Enter alone ends it.
  std::optional<Bytes> askText() {
    Bytes text;
    for (;;) {
      showStatus(" Find: " + text);
      // " Find: " takes 7 columns, so typing starts in column 8; after "abc" the cursor stands in
      // column 11.
      picture_.moveCursor(kStatusRow, 8 + static_cast<int>(text.size()), true);
      const std::optional<Key> key = nextKey();
      if (!key) return std::nullopt;
      if (key->extended) {
        beep();
        continue;
      }
      const char c = static_cast<char>(key->code);
      if (c == kEscape) return std::nullopt;
      if (c == kReturn) return text.empty() ? std::nullopt : std::optional<Bytes>(text);
      if (c == kBackspace) {
        if (!text.empty()) text.pop_back();
      } else if (key->code >= 32 && text.size() < kLongestFind) {
        text += c;
      } else {
        beep();
      }
    }
  }

  void askAndFind() {
    const std::optional<Bytes> text = askText();
    // An entry given up leaves the earlier text and match as they were, so "n" still goes on from
    // there.
    if (!text) return;
    wanted_ = *text;
    // Without a match, a new text that is missing is reported as "not found" and not as "not found
    // further back".
    match_.reset();
    // From the bottom of what is shown upwards.
    find(top_ + kTextRows - 1, Screen::kMaxColumns);
  }

  void findAgain() {
    if (wanted_.empty()) {
      beep();
      message_ = "Press / to give a text to find";
      return;
    }
    if (match_) {
      // The search begins one column left of the place given, so the same match does not come up
      // again, while one overlapping it can.
      find(match_->row, match_->column);
    } else {
      find(top_ + kTextRows - 1, Screen::kMaxColumns);
    }
  }

  void find(std::uint64_t row, int column) {
    const std::optional<HistoryMatch> found = findBackwards(store_, wanted_, row, column);
    // A failed search keeps the old match, so it stays coloured and the next "n" starts from the
    // same place.
    if (!found) {
      beep();
      message_ = "\"" + wanted_ + "\" not found" + (match_ ? " further back" : "");
      return;
    }
    match_ = *found;
    if (found->row < top_ || found->row >= top_ + kTextRows) {
      // A match already in view does not scroll the picture. Otherwise it goes near the middle:
      // row 100 gives top 88 and cursor row 13. The min keeps rows below 12 from wrapping under
      // zero.
      top_ = found->row - std::min<std::uint64_t>(found->row, kTextRows / 2);
      keepInRange();
    }
    // Worked out after keepInRange, which may have moved the top again.
    cursorRow_ = static_cast<int>(found->row - top_) + 1;
    column_ = found->column + 1;
    message_ = "\"" + wanted_ + "\" found; n finds the one before";
  }

  // Through the file prompt, which runs in the terminal as for the other files.
  void save() {
    // The prompt and its messages are written to the terminal's screen, so that one must be in
    // front until the saving is done.
    session_.platform.setFrontScreen(nullptr);
    beep();
    printLine(session_);
    printLine(session_, "===SAVE THE SCROLLBACK===");
    if (const std::optional<Bytes> name = promptFileName(session_, FileCommand::SaveScrollback)) {
      try {
        // The text is made after the name is given, so it holds the rows as they stand at that
        // moment. A failure to write is caught here and reported, and the view goes on.
        session_.platform.files().replaceWhole(*name, historyText(store_));
        printLine(session_, "===SCROLLBACK SAVED INTO " + *name + "===");
        message_ = std::to_string(store_.size()) + " rows saved into " + *name;
      } catch (const Failure& failure) {
        beep();
        printLine(session_, "===SCROLLBACK NOT SAVED===");
        message_ = "Not saved: " + Bytes(failure.what());
      }
    }
    session_.platform.setFrontScreen(&picture_);
  }

  Session& session_;
  const Scrollback& store_;
  Screen picture_;
  std::uint64_t top_ = 0;  // the number of the row on row 1
  int cursorRow_ = 0, column_ = 1;  // cursorRow_ 0: the last row shown
  Bytes message_;
  Bytes wanted_;
  std::optional<HistoryMatch> match_;
};

}  // namespace

void scrollbackView(Session& session) {
  // There is no store when the edition has no scrollback or zero rows were asked for.
  if (!session.scrollback) {
    session.platform.speaker().beep();
    return;
  }
  ScrollbackView(session, *session.scrollback).run();
}

}  // namespace corvane
