/*
 * Reads a line key by key, echoing each byte as it is stored. Both public readers run readInto(),
 * which shows bytes through showTyped() and takes them back with eraseLeft(). They share the
 * session's crSubstitute: readInto() stores a carriage return for it, and showTyped() turns that
 * back for display.
 */
#include "session/line_input.h"

#include <cstdint>

#include "platform/control_codes.h"
#include "session/screen_text.h"

namespace corvane {

namespace {

constexpr std::uint8_t kNulScan = 3;  // NUL followed by 3: the byte 0 typed as Ctrl-@

Bytes readInto(Session& session, std::size_t maxLength, Bytes text) {
  for (;;) {
    const Key key = waitKey(session.platform);
    if (!key.extended && key.code == kReturn) return text;
    if (!key.extended && key.code == kBackspace) {
      if (text.empty()) {
        session.platform.speaker().beep();
      } else {
        eraseLeft(session);
        text.pop_back();
      }
      continue;
    }
    // Tested after Return and Backspace, so a full line can still be ended or shortened.
    if (text.size() >= maxLength) {
      session.platform.speaker().beep();
      continue;
    }
    std::uint8_t byte = key.code;
    if (key.extended) {
      if (key.code != kNulScan) {
        session.platform.speaker().beep();
        continue;
      }
      byte = 0;
    }
    showTyped(session, Bytes(1, static_cast<char>(byte)));
    const ByteView sub = session.state.crSubstitute;
    const bool isSubstitute = !sub.empty() && static_cast<std::uint8_t>(sub[0]) == byte;
    // Return ends the line, so the substitute is how a carriage return gets into the text; the
    // substitute byte itself cannot be typed in.
    text += isSubstitute ? static_cast<char>(kReturn) : static_cast<char>(byte);
  }
}

}  // namespace

Bytes readLine(Session& session, int maxLength) {
  return readInto(session, maxLength <= 0 ? 255 : static_cast<std::size_t>(maxLength), {});
}

Bytes readLineContinuing(Session& session, int maxLength, ByteView start) {
  // Zero leaves no room here, unlike in readLine(): the starting text can be accepted or erased,
  // but not added to.
  return readInto(session, maxLength <= 0 ? 0 : static_cast<std::size_t>(maxLength), Bytes(start));
}

void showTyped(Session& session, ByteView text) {
  const ByteView sub = session.state.crSubstitute;
  for (const char c : text) {
    auto byte = static_cast<std::uint8_t>(c);
    // A stored carriage return was typed as the substitute, so that is what it shows.
    if (byte == kReturn && !sub.empty()) byte = static_cast<std::uint8_t>(sub[0]);
    if (byte > 31 || byte == kEscape) {
      print(session, Bytes(1, static_cast<char>(byte)));
    } else {
      highlightColours(session);
      // Byte 3, for example, shows as a highlighted C (67).
      print(session, Bytes(1, static_cast<char>(byte + 64)));
      normalColours(session);
    }
  }
}

void eraseLeft(Session& session) { session.screen().writeText("\x1d \x1d"); }

}  // namespace corvane
