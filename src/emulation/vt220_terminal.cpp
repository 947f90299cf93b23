#include "emulation/vt220_terminal.h"

#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "emulation/screen_ops.h"
#include "platform/cp437.h"
#include "platform/scan_codes.h"

namespace corvane {

namespace {

// The PC's sixteen colours as the VGA shows them, in PC order.
struct Rgb {
  int r, g, b;
};
constexpr std::array<Rgb, 16> kPcPalette = {{{0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
                                             {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
                                             {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
                                             {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}}};

// ANSI colour numbers (black red green yellow blue magenta cyan white) as PC colours.
constexpr int kPcColourOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int nearestPcColour(Rgb c) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 16; ++i) {
    const Rgb& p = kPcPalette[static_cast<std::size_t>(i)];
    const long d = long(c.r - p.r) * (c.r - p.r) + long(c.g - p.g) * (c.g - p.g) + long(c.b - p.b) * (c.b - p.b);
    if (bestDistance < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// xterm's 256 colours: the sixteen, a 6x6x6 cube, then 24 greys.
Rgb rgbOfIndex(int index) {
  if (index < 232) {
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    const int n = index - 16;
    return {kLevels[n / 36], kLevels[n / 6 % 6], kLevels[n % 6]};
  }
  const int grey = 8 + 10 * (index - 232);
  return {grey, grey, grey};
}

// A colour of the pen as a PC colour; -1 for the default.
int pcColourOf(const VTermColor& colour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_RGB(&colour)) return nearestPcColour({colour.rgb.red, colour.rgb.green, colour.rgb.blue});
  const int index = colour.indexed.idx;
  if (index < 8) return kPcColourOfAnsi[index];
  if (index < 16) return kPcColourOfAnsi[index - 8] | 8;
  return nearestPcColour(rgbOfIndex(index));
}

// A character as a cell holds it: CP437's code where it has one, else the character
// itself, or the placeholder where one cell cannot show it.
Cell cellOf(std::uint32_t character, int width, Colour colour) {
  if (character == 0) character = ' ';
  if (width == 1 && character < 0x10000) {
    if (const auto code = cp437Code(static_cast<char32_t>(character))) return Cell{*code, colour};
    return Cell{Vt220Terminal::kStandIn, colour, static_cast<char16_t>(character)};
  }
  return Cell{Vt220Terminal::kStandIn, colour, Vt220Terminal::kPlaceholder};
}

void appendUtf8(Bytes& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3f));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// The kind of an answer, for the one-of-each rule: the answer with its numbers left out
// ("ESC [ ? c" for every device-attributes answer, "ESC [ R" for a position report).
std::string answerKind(const char* bytes, std::size_t length) {
  std::string kind;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = bytes[i];
    if ((c < '0' || c > '9') && c != ';') kind += c;
  }
  return kind;
}

}  // namespace

// libvterm's state layer calls these with the engine as its user data.
struct Vt220Callbacks {
  static Vt220Terminal& of(void* user) { return *static_cast<Vt220Terminal*>(user); }

  static int putglyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
    Vt220Terminal& t = of(user);
    const Cell cell = cellOf(info->chars[0], info->width, t.colour_);
    t.terminal_.screen.putCell(pos.row + 1, pos.col + 1, cell);
    // The second half of a wide character is blank.
    if (info->width > 1 && pos.col + 1 < t.columns_) t.terminal_.screen.putCell(pos.row + 1, pos.col + 2, Cell{' ', t.colour_});
    return 1;
  }

  static int movecursor(VTermPos pos, VTermPos, int visible, void* user) {
    Vt220Terminal& t = of(user);
    t.shownRow_ = pos.row + 1;
    t.shownColumn_ = std::min(pos.col + 1, t.columns_);
    t.cursorVisible_ = visible != 0;
    t.terminal_.screen.moveCursor(t.shownRow_, t.shownColumn_, t.cursorVisible_);
    return 1;
  }

  // Whole rows moving up or down: the screen's own scroll, which tells a scrollback
  // of rows leaving the top. Anything else libvterm does by moverect and erase.
  static int scrollrect(VTermRect rect, int downward, int rightward, void* user) {
    Vt220Terminal& t = of(user);
    if (rightward != 0 || rect.start_col != 0 || rect.end_col < t.columns_) return 0;
    const int height = rect.end_row - rect.start_row;
    const int count = std::min(downward < 0 ? -downward : downward, height);
    const ScrollDirection direction = downward > 0 ? ScrollDirection::Up : ScrollDirection::Down;
    const Colour blank = t.blankColour();
    for (int k = 0; k < count; ++k) t.terminal_.screen.scrollRows(rect.start_row + 1, rect.end_row, direction, blank);
    return 1;
  }

  // Cells moved within a row or a block (insert and delete of characters); a cell
  // outside the text area reads as blank and is not written.
  static int moverect(VTermRect dest, VTermRect src, void* user) {
    Vt220Terminal& t = of(user);
    Screen& screen = t.terminal_.screen;
    const auto inside = [&](int row, int column) {
      return row >= 1 && row <= t.rows_ && column >= 1 && column <= Screen::kMaxColumns;
    };
    const int rows = std::max(0, src.end_row - src.start_row), columns = std::max(0, src.end_col - src.start_col);
    std::vector<Cell> cells;
    cells.reserve(static_cast<std::size_t>(rows * columns));
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= columns; ++c) {
        const int row = src.start_row + r, column = src.start_col + c;
        cells.push_back(inside(row, column) ? screen.cell(row, column) : Cell{' ', t.blankColour()});
      }
    }
    std::size_t k = 0;
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= columns; ++c, ++k) {
        const int row = dest.start_row + r, column = dest.start_col + c;
        if (inside(row, column)) screen.putCell(row, column, cells[k]);
      }
    }
    return 1;
  }

  static int erase(VTermRect rect, int, void* user) {
    Vt220Terminal& t = of(user);
    if (rect.end_row <= rect.start_row || rect.end_col <= rect.start_col) return 1;
    t.terminal_.screen.clearRegion(rect.start_row + 1, rect.start_col + 1, rect.end_row, rect.end_col, t.blankColour());
    return 1;
  }

  static int initpen(void* user) {
    Vt220Terminal& t = of(user);
    t.pen_ = {};
    t.penChanged();
    return 1;
  }

  static int setpenattr(VTermAttr attr, VTermValue* value, void* user) {
    Vt220Terminal& t = of(user);
    Vt220Terminal::Pen& pen = t.pen_;
    switch (attr) {
      case VTERM_ATTR_BOLD: pen.bold = value->boolean != 0; break;
      case VTERM_ATTR_BLINK: pen.blink = value->boolean != 0; break;
      case VTERM_ATTR_REVERSE: pen.reverse = value->boolean != 0; break;
      case VTERM_ATTR_FOREGROUND: pen.foreground = pcColourOf(value->color); break;
      case VTERM_ATTR_BACKGROUND: pen.background = pcColourOf(value->color); break;
      default: return 1;  // underline, italic, strike, fonts: the PC screen has no such
    }
    t.penChanged();
    return 1;
  }

  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    Vt220Terminal& t = of(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        t.cursorVisible_ = value->boolean != 0;
        t.terminal_.screen.moveCursor(std::nullopt, std::nullopt, t.cursorVisible_);
        return 1;
      case VTERM_PROP_ALTSCREEN:
        // No second screen: going to it clears the text area; coming back leaves it.
        if (value->boolean) t.terminal_.screen.clearRegion(1, 1, t.rows_, Screen::kMaxColumns, t.blankColour());
        return 1;
      default:
        return 1;  // titles, mouse, the screen's reverse: nothing to show
    }
  }

  static int bell(void* user) {
    of(user).terminal_.screen.writeText("\a");
    return 1;
  }

  static void output(const char* bytes, std::size_t length, void* user) { of(user).answer(bytes, length); }
};

namespace {

const VTermStateCallbacks kStateCallbacks = {
    Vt220Callbacks::putglyph, Vt220Callbacks::movecursor, Vt220Callbacks::scrollrect,
    Vt220Callbacks::moverect, Vt220Callbacks::erase,      Vt220Callbacks::initpen,
    Vt220Callbacks::setpenattr, Vt220Callbacks::settermprop, Vt220Callbacks::bell,
    nullptr,  // resize: only setColumns changes the size
    nullptr,  // line info: no double-width lines on the PC
};

}  // namespace

Vt220Terminal::Vt220Terminal(Terminal terminal) : terminal_(terminal) {
  // libvterm draws its reset (the pen, a cleared screen) through the callbacks: the
  // screen the program has drawn is kept as it was.
  Screen& screen = terminal_.screen;
  std::vector<Screen::Row> kept;
  for (int r = 1; r <= kLastTextRow; ++r) kept.push_back(screen.rowCodes(r));
  const int row = screen.cursorRow(), column = screen.cursorColumn();
  const bool visible = screen.cursorVisible();
  const Colour colours = screen.colours();

  columns_ = screen.width();
  rows_ = kLastTextRow;
  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, Vt220Callbacks::output, this);
  state_ = vterm_obtain_state(vt_);
  vterm_state_set_callbacks(state_, &kStateCallbacks, this);
  vterm_state_reset(state_, 1);
  // libvterm repeats the last character for REP and loops for ever when none has been
  // written yet: it is given one here, under the screen that is put back next.
  vterm_input_write(vt_, " ", 1);

  for (int r = 1; r <= rows_; ++r)
    for (int c = 1; c <= Screen::kMaxColumns; ++c)
      screen.putCell(r, c, Screen::unpack(kept[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)]));
  takeOver();
  screen.moveCursor(row, column, visible);
  screen.setColours(colours.foreground, colours.background);
}

Vt220Terminal::~Vt220Terminal() { vterm_free(vt_); }

Colour Vt220Terminal::penColour() const {
  const ColourSettings settings = terminal_.host.colourSettings();
  int foreground = pen_.foreground >= 0 ? pen_.foreground : settings.foreground;
  int background = pen_.background >= 0 ? pen_.background : settings.background;
  if (pen_.bold && pen_.foreground < 0 && !pen_.reverse) foreground = settings.highlight;
  if (pen_.reverse) std::swap(foreground, background);
  if (pen_.bold) foreground |= 8;
  foreground &= 15;
  if (pen_.blink) foreground += 16;
  return Colour{foreground, background & 7};
}

void Vt220Terminal::penChanged() {
  colour_ = penColour();
  terminal_.screen.setColours(colour_.foreground, colour_.background);
}

// Erased and scrolled-in cells take the pen's background, as xterm's do.
Colour Vt220Terminal::blankColour() const { return colour_; }

void Vt220Terminal::takeOver() {
  shownRow_ = -1;
  syncCursor();
}

// The program may have moved the cursor since (its echo, its commands): libvterm goes
// on from where the screen has it.
void Vt220Terminal::syncCursor() {
  const Screen& screen = terminal_.screen;
  const int row = std::min(screen.cursorRow(), rows_), column = std::min(screen.cursorColumn(), columns_);
  if (row == shownRow_ && column == shownColumn_) return;
  char move[32];
  const int n = std::snprintf(move, sizeof move, "\x1b[%d;%dH", row, column);
  vterm_input_write(vt_, move, static_cast<std::size_t>(n));
}

void Vt220Terminal::receive(ByteView received) {
  const ByteView bytes = parameterCap_.filter(received, capped_);
  answeredKinds_.clear();
  answers_.clear();
  if (terminal_.screen.width() != columns_) {  // switched while another engine ran
    columns_ = terminal_.screen.width();
    vterm_set_size(vt_, rows_, columns_);
  }
  penChanged();  // the colour settings may have changed since
  syncCursor();
  std::size_t from = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (!columnSwitch_.ends(bytes[i])) continue;
    vterm_input_write(vt_, bytes.data() + from, i + 1 - from);
    from = i + 1;
    terminal_.screen.clearRegion(1, 1, rows_, Screen::kMaxColumns, blankColour());
    vterm_input_write(vt_, "\x1b[H", 3);
  }
  vterm_input_write(vt_, bytes.data() + from, bytes.size() - from);
  // Sent only now: the line's failures are thrown, which must not pass through libvterm.
  if (!answers_.empty()) terminal_.line.sendBytes(std::exchange(answers_, Bytes()));
}

ByteView Vt220Terminal::ParameterCap::filter(ByteView bytes, Bytes& scratch) {
  // Every '[' may begin a sequence's parameters, however libvterm came to it (after
  // ESC, control codes, intermediates, stray bytes): they run to a final byte, CAN or
  // SUB. Text is cut only where it holds a '[' and more than 16 parameters after it.
  bool dropping = false;  // scratch holds what is kept so far
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    bool drop = false;
    if (byte == '[') {
      inParameters = true;
      separators = 0;
    } else if (inParameters && byte >= 0x30 && byte <= 0x3f) {
      if (byte == ';' || byte == ':') ++separators;
      drop = separators >= kKept;
    } else if ((byte >= 0x40 && byte <= 0x7e) || byte == 0x18 || byte == 0x1a) {
      inParameters = false;
    }
    if (drop && !dropping) {
      scratch.assign(bytes.data(), i);
      dropping = true;
    } else if (!drop && dropping) {
      scratch += static_cast<char>(byte);
    }
  }
  return dropping ? ByteView(scratch) : bytes;
}

bool Vt220Terminal::ColumnSwitchScan::ends(char byte) {
  using enum At;
  if (byte == '\x1b') {
    at = Escape;
    return false;
  }
  switch (at) {
    case Text:
      return false;
    case Escape:
      at = byte == '[' ? Csi : Text;
      return false;
    case Csi:
      at = byte == '?' ? Parameters : Text;
      parameter = 0;
      three = false;
      return false;
    case Parameters:
      if (byte >= '0' && byte <= '9') {
        parameter = std::min(parameter * 10 + (byte - '0'), 10000);
        return false;
      }
      if (byte == ';') {
        three = three || parameter == 3;
        parameter = 0;
        return false;
      }
      at = Text;
      return (byte == 'h' || byte == 'l') && (three || parameter == 3);
  }
  return false;
}

void Vt220Terminal::answer(const char* bytes, std::size_t length) {
  if (keyOut_) {
    keyOut_->append(bytes, length);
    return;
  }
  std::string kind = answerKind(bytes, length);
  if (answeredKinds_.size() >= kMaxAnswerKinds) return;
  if (std::find(answeredKinds_.begin(), answeredKinds_.end(), kind) != answeredKinds_.end()) return;
  answeredKinds_.push_back(std::move(kind));
  answers_.append(bytes, length);
}

Bytes Vt220Terminal::keyOutput(int key, int modifiers) const {
  Bytes out;
  keyOut_ = &out;
  vterm_keyboard_key(vt_, static_cast<VTermKey>(key), static_cast<VTermModifier>(modifiers));
  keyOut_ = nullptr;
  return out;
}

Bytes Vt220Terminal::cursorKey(CursorKey key) const {
  static constexpr VTermKey kKeys[] = {VTERM_KEY_UP, VTERM_KEY_DOWN, VTERM_KEY_RIGHT, VTERM_KEY_LEFT};
  return keyOutput(kKeys[static_cast<int>(key)], VTERM_MOD_NONE);
}

std::optional<Bytes> Vt220Terminal::keyText(Key key) const {
  if (!key.extended) {
    if (key.character) {
      Bytes out;
      appendUtf8(out, key.character);
      return out;
    }
    if (key.code == 8) return keyOutput(VTERM_KEY_BACKSPACE, VTERM_MOD_NONE);
    if (key.code < 128) return std::nullopt;
    Bytes out;
    appendUtf8(out, cp437Glyph(key.code));
    return out;
  }
  switch (key.code) {
    case scan::Up: return cursorKey(CursorKey::Up);
    case scan::Down: return cursorKey(CursorKey::Down);
    case scan::Right: return cursorKey(CursorKey::Right);
    case scan::Left: return cursorKey(CursorKey::Left);
    case scan::Home: return keyOutput(VTERM_KEY_HOME, VTERM_MOD_NONE);
    case scan::End: return keyOutput(VTERM_KEY_END, VTERM_MOD_NONE);
    case scan::Ins: return keyOutput(VTERM_KEY_INS, VTERM_MOD_NONE);
    case scan::Del: return keyOutput(VTERM_KEY_DEL, VTERM_MOD_NONE);
    case scan::PgUp: return keyOutput(VTERM_KEY_PAGEUP, VTERM_MOD_NONE);
    case scan::PgDn: return keyOutput(VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE);
    default: return std::nullopt;
  }
}

// F1-F10 plain and with Shift, Ctrl or Alt, and F12, as xterm sends them.
Bytes Vt220Terminal::functionKeyText(Key key) const {
  if (!key.extended) return {};
  const int code = key.code;
  struct Range {
    int first, last, modifiers;
  };
  static constexpr Range kRanges[] = {{scan::F1, scan::F10, VTERM_MOD_NONE},
                                      {scan::ShiftF1, scan::ShiftF10, VTERM_MOD_SHIFT},
                                      {scan::CtrlF1, scan::CtrlF10, VTERM_MOD_CTRL},
                                      {scan::AltF1, scan::AltF10, VTERM_MOD_ALT}};
  for (const Range& range : kRanges) {
    if (code >= range.first && code <= range.last)
      return keyOutput(VTERM_KEY_FUNCTION(code - range.first + 1), range.modifiers);
  }
  if (code == scan::F12) return keyOutput(VTERM_KEY_FUNCTION(12), VTERM_MOD_NONE);
  return {};
}

void Vt220Terminal::setColumns(int width) {
  switchColumns(terminal_, width);
  columns_ = terminal_.screen.width();
  vterm_set_size(vt_, rows_, columns_);
  pen_ = {};
  penChanged();
  takeOver();
}

}  // namespace corvane
