#include "macros/alt_key_sets.h"

#include <algorithm>
#include <array>

#include "macros/alt_key_entry.h"
#include "platform/control_codes.h"
#include "session/error_handler.h"
#include "session/file_slots.h"
#include "session/item_reader.h"
#include "session/line_input.h"
#include "session/screen_text.h"

namespace corvane {

namespace {

constexpr int kAltKeyCount = 10;
// As long as the other file-name prompts allow.
constexpr int kNameLimit = 128;
// Ten items of at most 255 bytes, with room for the blank lines and spaces of a
// hand-written file; whatever lies beyond cannot hold one of the ten.
constexpr std::size_t kLongestSetFile = 64 * 1024;

void beep(Session& session) { session.platform.speaker().beep(); }

// Both commands stay away from the files of a transfer under way.
bool refusedDuringTransfer(Session& session, ByteView refusal) {
  if (!session.state.captureOn && !session.state.transmitting) return false;
  beep(session);
  printLine(session, refusal);
  beep(session);
  printLine(session, "===CANCELLED===");
  return true;
}

// The file name, or none when the user cancelled with Enter alone.
std::optional<Bytes> askFileName(Session& session, ByteView prompt) {
  beep(session);
  printLine(session, prompt);
  Bytes name = readLine(session, kNameLimit);
  printLine(session);
  if (name.empty()) {
    beep(session);
    printLine(session, "===CANCELLED===");
    return std::nullopt;
  }
  // The terminal area only: row 25 keeps what it shows until it is next drawn.
  Screen& screen = session.screen();
  screen.clearRegion(1, 1, Screen::kRows - 1, screen.width(), screen.colours());
  screen.moveCursor(1, 1);
  return name;
}

// Carriage returns are typed and stored in files as the C/R substitute character;
// with no substitute set, nothing is converted either way.
Bytes withReturns(ByteView text, ByteView substitute) {
  Bytes out(text);
  if (!substitute.empty()) std::replace(out.begin(), out.end(), substitute[0], kReturn);
  return out;
}

Bytes withSubstitutes(ByteView text, ByteView substitute) {
  Bytes out(text);
  if (!substitute.empty()) std::replace(out.begin(), out.end(), kReturn, substitute[0]);
  return out;
}

void listKey(Session& session, int k, ByteView text) {
  printLine(session, "Alt-" + numberText(k) + " = " + Bytes(text));
}

}  // namespace

Bytes altKeySetBytes(const Session& session) {
  Bytes out;
  for (const Bytes& text : session.state.macros.tempAltStrings)
    out += "\"" + withSubstitutes(text, session.state.crSubstitute) + "\"\r\n";
  out += '\x1a';
  return out;
}

void loadAltKeys(Session& session) {
  SessionState& st = session.state;
  for (;;) {
    if (refusedDuringTransfer(session, "ALT-1/0 KEYS CANNOT BE LOADED DURING FILE OPERATIONS")) return;
    const std::optional<Bytes> name = askFileName(session, "SPECIFY FILENAME TO LOAD FROM===");
    if (!name) return;
    Bytes data;
    try {
      std::unique_ptr<File> file = session.platform.files().open(*name, OpenMode::Input);
      data = readWholeFile(*file, kLongestSetFile);
      closeSlot(file);
    } catch (const Failure& failure) {
      recover(session, failure, FailureSite::AltKeysLoadOpening, ResumePoint::AltKeysLoadPrompt);
      continue;  // "===File NOT FOUND===" and the prompt again
    }
    ItemReader items(std::move(data));
    std::array<Bytes, kAltKeyCount> loaded;
    bool ended = false;
    for (int k = 1; k <= kAltKeyCount; ++k) {
      // A file with fewer items leaves the keys after its last item empty; an item too
      // long for a text is passed over and leaves its key empty.
      Bytes item;
      if (!ended) {
        try {
          item = items.next();
        } catch (const Failure& failure) {
          ended = failure.condition() == ErrorCondition::InputPastEnd;
        }
      }
      listKey(session, k, item);
      Bytes text = withReturns(item, st.crSubstitute);
      if (text.size() > kAltKeyLength) text.resize(kAltKeyLength);
      loaded[static_cast<std::size_t>(k - 1)] = std::move(text);
    }
    st.macros.tempAltStrings = loaded;
    beep(session);
    printLine(session, "Alt-1 THRU Alt-0 LOADED FROM:" + *name);
    return;
  }
}

void saveAltKeys(Session& session) {
  SessionState& st = session.state;
  FileSystem& files = session.platform.files();
  for (;;) {
    if (refusedDuringTransfer(session, "ALT-1/0 KEYS CANNOT BE SAVED  DURING FILE OPERATIONS")) return;
    const std::optional<Bytes> name = askFileName(session, "SPECIFY FILENAME TO SAVE INTO===");
    if (!name) return;
    // The set replaces the file whole: a failure or a crash leaves an older set as it was.
    try {
      files.replaceWhole(*name, altKeySetBytes(session));
    } catch (const Failure& failure) {
      const ErrorCondition c = failure.condition();
      // A name that leads nowhere, or to no file: said so, and the prompt again.
      if (c == ErrorCondition::FileNotFound || c == ErrorCondition::BadFileName) {
        recover(session, failure, FailureSite::AltKeysSaveOpening, ResumePoint::AltKeysSavePrompt);
        continue;
      }
      recover(session, failure, FailureSite::AltKeysSaveWriting, ResumePoint::TerminalLoop);
      return;
    }
    for (int k = 1; k <= kAltKeyCount; ++k)
      listKey(session, k, withSubstitutes(st.macros.tempAltStrings[static_cast<std::size_t>(k - 1)], st.crSubstitute));
    beep(session);
    printLine(session, "Alt-1 THRU Alt-0 SAVED INTO:" + *name);
    return;
  }
}

}  // namespace corvane
