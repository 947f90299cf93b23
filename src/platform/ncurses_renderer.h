// Draws the screen model into the real terminal with ncursesw: CP437 codes as their
// Unicode glyphs (a character CP437 lacks as itself), the PC's 16 colours as the terminal's, the cursor where the model has
// it and in its shape. Drawing is coalesced: the platform calls draw() when it is about
// to wait (and now and then while busy), and only rows that changed since the last draw
// are sent. The picture stands at the top left; a terminal smaller than 80x25 is asked
// once, at the first draw, to grow to 80x25 (xterm's window operation CSI 8;rows;cols t;
// terminals that do not take it ignore it). One that stays smaller shows the part of the
// picture it has room for: row 25 on its last row, the rows above it (and the columns,
// when narrower) that hold the cursor, moving as the cursor leaves them; the first time
// it is small the last row says so, until a key is pressed. Without that (the earlier
// edition) a terminal too small shows only a one-line notice saying how to resize.
//
// Make it after the TerminalSession and destroy it before: ncurses gives back, at its
// end, the mode it found.
#pragma once
#include <array>
#include <cstdio>
#include <string>

#include "platform/screen.h"

struct screen;  // ncurses' SCREEN

namespace corvane {

class NcursesRenderer {
 public:
  static constexpr int kMinRows = Screen::kRows;
  static constexpr int kMinColumns = Screen::kMaxColumns;
  // The note on the last row of a terminal of `columns` x `rows`, smaller than 80x25.
  static std::string smallTerminalNote(int columns, int rows);
  // The one line a terminal too small shows where the part around the cursor is not.
  static std::string tooSmallNotice(int columns, int rows);

  // Takes over the terminal written through `out` and read through `in` (the user's
  // tty); `terminalType` null means $TERM. Sets the character-type locale to the
  // user's, or C.UTF-8 when that one is not UTF-8, so that the glyphs can be drawn; the
  // other locale categories stay as they are (numbers keep their C form).
  // std::runtime_error, with a message for the user, when the terminal type is unknown
  // or cannot place the cursor; nothing has been drawn then.
  NcursesRenderer(std::FILE* out, std::FILE* in, const char* terminalType = nullptr);
  ~NcursesRenderer();  // ends ncurses: the terminal's own screen and cursor come back
  NcursesRenderer(const NcursesRenderer&) = delete;
  NcursesRenderer& operator=(const NcursesRenderer&) = delete;

  // Brings the terminal up to date with the screen.
  void draw(const Screen& screen);
  // The terminal has changed its size (call it on SIGWINCH): the next draw repaints
  // it all.
  void resized();
  // Whether a terminal smaller than 80x25 shows the part around the cursor (true at
  // first) or the notice alone.
  void setShowsPart(bool on) { showsPart_ = on; }
  // A key was pressed: the small terminal's note, if shown, gives way to row 25 at the
  // next draw. True when it was shown.
  bool keyPressed();

 private:
  struct Look {
    short pair = 0;
    unsigned int attributes = 0;  // attr_t
    bool known = false;
  };
  Look lookOf(Colour colour);
  const Look& lookOf(int attribute);  // by a cell's attribute byte, worked out once
  void showNotice(int columns);
  // Moves the part shown of a picture larger than the terminal to hold the cursor.
  void placeWindow(const Screen& screen, int textRows, int columns);
  void sendDirectly(const char* sequence);

  ::screen* term_ = nullptr;
  std::FILE* out_;
  bool colours_ = false;
  bool sixteenColours_ = false;
  const char* cursorStyle_ = nullptr;  // the terminal's "set cursor style", if it has one
  std::array<short, 16 * 8> pairs_{};  // by terminal foreground * 8 + background; 0: none yet
  short nextPair_ = 1;
  std::array<Look, 256> looks_{};

  // What the terminal shows now; repainted whole when not `valid_`.
  std::array<Screen::Row, Screen::kRows> drawn_{};
  bool valid_ = false;
  int top_ = 1, left_ = 1;  // the picture's row and column on the terminal's first
  enum class Note { NotYet, Shown, Done } note_ = Note::NotYet;
  bool showsPart_ = true;
  bool noticeShown_ = false;
  bool sizeAsked_ = false;
  int cursorRow_ = -1, cursorColumn_ = -1;
  int cursorMode_ = -1;  // 0 hidden, 1 underline, 2 block
};

}  // namespace corvane
