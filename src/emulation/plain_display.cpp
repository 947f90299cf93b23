/*
 * Splits the received bytes at line feed, backspace and form feed, deals with those three itself,
 * and hands the runs between them to the screen whole.
 */
#include "emulation/plain_display.h"

#include "emulation/screen_ops.h"
#include "platform/control_codes.h"

namespace corvane {

void PlainDisplay::receive(ByteView bytes) {
  Screen& screen = terminal_.screen;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c == kLineFeed) {
      ++i;
      continue;
    }
    if (c == kBackspace) {
      eraseLeft(screen);
      ++i;
      continue;
    }
    if (c == kFormFeed) {
      formFeed(screen);
      ++i;
      continue;
    }
    // The byte at i is already known to be ordinary, so the run starts with it and each pass takes
    // at least one byte.
    std::size_t end = i + 1;
    while (end < bytes.size() && bytes[end] != kLineFeed && bytes[end] != kBackspace && bytes[end] != kFormFeed) ++end;
    screen.writeText(bytes.substr(i, end - i));
    i = end;
  }
}

Bytes PlainDisplay::cursorKey(CursorKey key) const {
  switch (key) {
    case CursorKey::Up: return terminal_.modes.cursorKeyPrefix + "A";
    case CursorKey::Down: return terminal_.modes.cursorKeyPrefix + "B";
    case CursorKey::Right: return "\x1c";
    case CursorKey::Left: break;
  }
  return "\x1d";
}

void PlainDisplay::setColumns(int width) { switchColumns(terminal_, width); }

}  // namespace corvane
