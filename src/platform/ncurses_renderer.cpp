#include "platform/ncurses_renderer.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "platform/cp437.h"
#include "platform/terminal_type.h"

namespace corvane {
namespace {

static_assert(std::is_same_v<attr_t, unsigned int>, "Look keeps attributes as attr_t");

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) in ANSI numbers.
constexpr std::array<short, 8> kAnsi = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                        COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

void chooseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// The terminal's DECSCUSR styles of the PC's blinking cursors.
constexpr int kBlinkingBlock = 1, kBlinkingUnderline = 3;

// The PC's blank cell (grey on black): what erasing leaves, and what columns past a
// 40-column screen's width show.
const Screen::Code kBlank = Screen::codeOf(Cell{});

}  // namespace

std::string NcursesRenderer::smallTerminalNote(int columns, int rows) {
  return "corvane: " + std::to_string(columns) + "x" + std::to_string(rows) + " shows only part of the " +
         std::to_string(kMinColumns) + "x" + std::to_string(kMinRows) + " screen, around the cursor";
}

NcursesRenderer::NcursesRenderer(std::FILE* out, std::FILE* in, const char* terminalType) : out_(out) {
  const char* type = terminalTypeName(terminalType);
  chooseUtf8Locale();
  // Until the first draw, newterm has only read the description and set the mode: a
  // terminal refused here has been sent nothing.
  term_ = newterm(type, out, in);
  if (!term_) throw std::runtime_error(std::string("unknown terminal type ") + type);
  set_term(term_);
  try {
    requireCursorAddressing(type);
  } catch (...) {
    delscreen(term_);
    throw;
  }
  // newterm leaves the terminal in cbreak mode, which lets Ctrl-C raise a signal again.
  raw();
  noecho();
  nonl();
  // ncurses never reads the keyboard here; without this it would break off an update
  // when keys are waiting, and the picture would differ from what we think it shows.
  typeahead(-1);
  scrollok(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    colours_ = true;
    sixteenColours_ = COLORS >= 16;
  }
  // Erasing fills the window with the PC's blank, so a repaint sends only the other cells.
  const Look& blank = lookOf(kBlank >> 8);
  cchar_t background;
  const wchar_t space[2] = {L' ', L'\0'};
  setcchar(&background, space, blank.attributes, blank.pair, nullptr);
  wbkgrndset(stdscr, &background);
  cursorStyle_ = terminalString("Ss");
  // Until it has once been left, ncurses (6.4) takes itself for a terminfo program and
  // flushes its output at every cursor movement: a write of a few bytes each, dozens
  // a frame. Left here, before anything is drawn, its first refresh resumes it, and
  // from then on a frame goes out in one write.
  endwin();
}

NcursesRenderer::~NcursesRenderer() {
  set_term(term_);
  const char* reset = terminalString("Se");
  if (cursorStyle_ && reset) sendDirectly(reset);
  if (!isendwin()) endwin();  // never drawn: left already
  delscreen(term_);
}

// Past ncurses (whose putp writes to stdout, whatever terminal it draws into): where
// these stand among its output does not matter.
void NcursesRenderer::sendDirectly(const char* sequence) {
  std::fputs(sequence, out_);
  std::fflush(out_);
}

const NcursesRenderer::Look& NcursesRenderer::lookOf(int attribute) {
  Look& look = looks_[static_cast<std::size_t>(attribute & 0xff)];
  if (!look.known) look = lookOf(Screen::unpack(static_cast<Screen::Code>(attribute << 8)).colour);
  return look;
}

NcursesRenderer::Look NcursesRenderer::lookOf(Colour colour) {
  const bool blink = colour.foreground >= 16;
  const int fg = (blink ? colour.foreground - 16 : colour.foreground) & 15;
  const int bg = colour.background & 7;
  attr_t attributes = blink ? A_BLINK : A_NORMAL;
  if (!colours_) {
    if (fg >= 8) attributes |= A_BOLD;
    if (bg != 0) attributes |= A_REVERSE;
    return {0, attributes, true};
  }
  short terminalFg = kAnsi[fg & 7];
  if (fg >= 8) {
    if (sixteenColours_) {
      terminalFg = static_cast<short>(terminalFg + 8);
    } else {
      attributes |= A_BOLD;
    }
  }
  short& pair = pairs_[static_cast<std::size_t>(terminalFg * 8 + bg)];
  if (pair == 0 && nextPair_ < COLOR_PAIRS) {
    if (init_pair(nextPair_, terminalFg, kAnsi[bg]) == OK) pair = nextPair_++;
  }
  return {pair, attributes, true};
}

std::string NcursesRenderer::tooSmallNotice(int columns, int rows) {
  return "corvane: resize this window to at least " + std::to_string(kMinColumns) + "x" +
         std::to_string(kMinRows) + " (it is " + std::to_string(columns) + "x" + std::to_string(rows) + ")";
}

void NcursesRenderer::showNotice(int columns) {
  erase();
  mvaddnstr(0, 0, tooSmallNotice(COLS, LINES).c_str(), columns);
  curs_set(0);
  refresh();
  noticeShown_ = true;
  valid_ = false;
  cursorMode_ = -1;
}

void NcursesRenderer::placeWindow(const Screen& screen, int textRows, int columns) {
  const int top = top_, left = left_;
  const int row = screen.cursorRow(), column = screen.cursorColumn();
  if (row < Screen::kRows && textRows > 0) {
    if (row < top_) top_ = row;
    if (row >= top_ + textRows) top_ = row - textRows + 1;
  }
  top_ = std::clamp(top_, 1, std::max(1, Screen::kRows - textRows));
  if (column < left_) left_ = column;
  if (column >= left_ + columns) left_ = column - columns + 1;
  left_ = std::clamp(left_, 1, Screen::kMaxColumns - columns + 1);
  if (top_ != top || left_ != left) valid_ = false;
}

void NcursesRenderer::draw(const Screen& screen) {
  set_term(term_);
  const bool tooSmall = LINES < kMinRows || COLS < kMinColumns;
  if (!sizeAsked_) {
    // Only at the start: later the size is the user's choice.
    sizeAsked_ = true;
    if (tooSmall) {
      const std::string request = "\x1b[8;" + std::to_string(std::max(LINES, kMinRows)) + ";" +
                                  std::to_string(std::max(COLS, kMinColumns)) + "t";
      sendDirectly(request.c_str());
    }
  }
  if (LINES < 1 || COLS < 1) return;
  if (tooSmall && !showsPart_) {
    if (!noticeShown_) showNotice(COLS);
    return;
  }
  noticeShown_ = false;
  // The terminal's rows and columns the picture takes; its last row shows row 25.
  const int rows = std::min(LINES, Screen::kRows), columns = std::min(COLS, Screen::kMaxColumns);
  const int textRows = rows - 1;
  if (tooSmall) {
    placeWindow(screen, textRows, columns);
    if (note_ == Note::NotYet) {
      note_ = Note::Shown;
      valid_ = false;
    }
  } else {
    if (top_ != 1 || left_ != 1) valid_ = false;
    top_ = left_ = 1;
    if (note_ == Note::Shown) {
      note_ = Note::Done;
      valid_ = false;
    }
  }
  bool changed = false;
  if (!valid_) {
    erase();
    for (auto& row : drawn_) row.fill(kBlank);
    valid_ = changed = true;
  }
  for (int r = 1; r <= Screen::kRows; ++r) {
    const bool statusRow = r == Screen::kRows;
    if (!statusRow && (r < top_ || r >= top_ + textRows)) continue;
    if (statusRow && note_ == Note::Shown) continue;
    const int terminalRow = statusRow ? rows - 1 : r - top_;
    Screen::Row want = screen.rowCodes(r);
    std::fill(want.begin() + screen.width(), want.end(), kBlank);
    auto& shown = drawn_[r - 1];
    if (want == shown) continue;
    // Only the cells that changed go to ncurses, in runs: stdscr holds the others.
    const int lastColumn = left_ - 1 + columns;
    for (int c = left_ - 1; c < lastColumn;) {
      if (want[c] == shown[c]) {
        ++c;
        continue;
      }
      std::array<cchar_t, Screen::kMaxColumns> run;
      int n = 0;
      const int from = c;
      for (; c < lastColumn && want[c] != shown[c]; ++c, ++n) {
        const Look& look = lookOf(static_cast<int>(want[c] >> 8 & 0xff));
        const Cell cell = Screen::unpack(want[c]);
        wchar_t glyph[2] = {static_cast<wchar_t>(cell.wide ? cell.wide : cp437Glyph(cell.ch)), L'\0'};
        setcchar(&run[n], glyph, look.attributes, look.pair, nullptr);
      }
      mvadd_wchnstr(terminalRow, from - (left_ - 1), run.data(), n);  // leaves the cursor alone: no scroll at the last cell
    }
    shown = want;
    changed = true;
  }
  if (note_ == Note::Shown && changed) {
    const std::string note = smallTerminalNote(COLS, LINES);
    move(rows - 1, 0);
    clrtoeol();
    attron(A_REVERSE);
    mvaddnstr(rows - 1, 0, note.c_str(), columns - 1);  // the last cell would scroll
    attroff(A_REVERSE);
  }

  // A PC cursor whose top scan line is in the lower half is an underline.
  const int mode = !screen.cursorVisible() ? 0 : screen.cursorShapeFirst() >= 5 ? 1 : 2;
  if (mode != cursorMode_) {
    if (mode != 0 && cursorStyle_) sendDirectly(tparm(cursorStyle_, mode == 1 ? kBlinkingUnderline : kBlinkingBlock));
    // Some terminals' "very visible" (screen, tmux) does not show a hidden cursor:
    // show it as normal first.
    if (mode == 2 && cursorMode_ != 1) curs_set(1);
    curs_set(mode);
    cursorMode_ = mode;
    changed = true;
  }
  if (screen.cursorRow() != cursorRow_ || screen.cursorColumn() != cursorColumn_) {
    cursorRow_ = screen.cursorRow();
    cursorColumn_ = screen.cursorColumn();
    changed = true;
  }
  if (changed) {
    const int row = cursorRow_ == Screen::kRows ? rows - 1 : cursorRow_ - top_;
    move(std::clamp(row, 0, rows - 1), std::clamp(cursorColumn_ - left_, 0, columns - 1));
    refresh();
  }
}

void NcursesRenderer::resized() {
  set_term(term_);
  struct winsize size {};
  if (ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  clearok(curscr, TRUE);
  valid_ = false;
  noticeShown_ = false;
  cursorMode_ = -1;
}

bool NcursesRenderer::keyPressed() {
  if (note_ != Note::Shown) return false;
  note_ = Note::Done;
  valid_ = false;
  return true;
}

}  // namespace corvane
