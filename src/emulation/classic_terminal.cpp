#include "emulation/classic_terminal.h"

#include <array>
#include <cstdint>

#include "emulation/screen_ops.h"
#include "platform/control_codes.h"

namespace corvane {

namespace {

// The codes acted on here rather than written as the console writes them: CR, LF, FF,
// BS, and ESC where a terminal type reads sequences.
constexpr std::uint32_t controlStops(bool escapes) {
  return 1u << kReturn | 1u << kLineFeed | 1u << kFormFeed | 1u << kBackspace | (escapes ? 1u << kEscape : 0u);
}

// Graphics characters in place of the run of text at the start of `text`: how many
// bytes were shown.
std::size_t showGraphics(Screen& screen, ByteView text, std::uint32_t stops) {
  std::array<char, 255> mapped;  // a longer run goes on in the next call
  std::size_t n = 1;
  while (n < text.size() && n < mapped.size() && !isControlIn(stops, static_cast<std::uint8_t>(text[n]))) ++n;
  for (std::size_t k = 0; k < n; ++k) {
    mapped[k] = static_cast<char>(graphicsGlyph(static_cast<std::uint8_t>(text[k])));
  }
  screen.writeText(ByteView(mapped.data(), n));
  return n;
}

// The bytes from i on, i within the run.
ByteView rest(ByteView bytes, std::size_t i) { return ByteView(bytes.data() + i, bytes.size() - i); }

}  // namespace

// Text is written in runs, up to the next code acted on here.
void ClassicTerminal::receive(ByteView bytes) {
  Screen& screen = terminal_.screen;
  display_.answeredInRun = 0;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (inEscape_) {
      i += readSequence(rest(bytes, i));
      continue;
    }
    const bool escapes = terminal_.modes.terminalType != TerminalType::None;
    switch (bytes[i]) {
      case kReturn:
        cursorToColumn1(screen);
        ++i;
        continue;
      case kLineFeed:
        lineFeed(screen);
        ++i;
        continue;
      case kFormFeed:
        formFeed(screen);
        ++i;
        continue;
      case kBackspace:
        eraseLeft(screen);
        ++i;
        continue;
      case kEscape:
        if (!escapes) break;
        inEscape_ = true;
        ++i;
        i += readSequence(rest(bytes, i));
        continue;
      default:
        break;
    }
    const std::uint32_t stops = controlStops(escapes);
    if (display_.graphicsSet) {
      i += showGraphics(screen, rest(bytes, i), stops);
    } else {
      i += screen.writeTextUntil(rest(bytes, i), stops);
    }
  }
}

// The bytes after an ESC, up to the end of the sequence or of the run: how many it took.
// Only the command at the end can change the type, so the dialect holds for the run.
// A type changed to none while a sequence is open (Alt-O) ends it by the VT52 table.
std::size_t ClassicTerminal::readSequence(ByteView bytes) {
  const Dialect dialect = terminal_.modes.terminalType == TerminalType::Ansi ? Dialect::Ansi : Dialect::Vt52;
  bool ended = false;
  const std::size_t used = parser_.feedRun(bytes, dialect, ended);
  if (ended) {
    inEscape_ = false;
    interpretCommand(terminal_, display_, parser_.command(), dialect);
  }
  return used;
}

Bytes ClassicTerminal::cursorKey(CursorKey key) const {
  static constexpr char kFinal[] = {'A', 'B', 'C', 'D'};
  return terminal_.modes.cursorKeyPrefix + kFinal[static_cast<int>(key)];
}

void ClassicTerminal::cycleTerminalType() { corvane::cycleTerminalType(terminal_.modes); }

void ClassicTerminal::setColumns(int width) { columnSwitch(terminal_, display_, width); }

}  // namespace corvane
