/*
 * Asks for a file name with an optional "=" option, and turns the answer into a name or an opened
 * file. readAnswer handles one showing of the prompt, with recall, macro keys, listings and the
 * pacing suffix; an empty result from it means that a listing was shown and the caller must ask
 * again. promptFileName stops at the name, while promptFileSpec goes on to match the option, check
 * the line settings and open the file. The answers are kept in lastSpecs of the session state,
 * which later prompts recall from.
 */
#include "transfer/file_prompt.h"

#include <cctype>

#include "platform/control_codes.h"
#include "platform/scan_codes.h"
#include "session/error_handler.h"
#include "session/key_string.h"
#include "session/line_input.h"
#include "session/screen_text.h"
#include "settings/comm_params_menu.h"
#include "transfer/batch_files.h"

namespace corvane {

namespace {

constexpr int kMaxAnswer = 128;
// The first column after "   specification:", which is 17 characters long; columns count from 1.
constexpr int kAnswerColumn = 18;

void beep(Session& session) { session.platform.speaker().beep(); }

// The macro strings a key puts in as the answer's starting text; none for a key that
// is refused.
std::optional<Bytes> macroStart(Session& session, Key key) {
  if (key.code >= scan::Alt1 && key.code <= scan::Alt0 && !session.edition.altKeysAtFilePrompt) return std::nullopt;
  return keyString(session, key);
}

Bytes* lastSpecFor(LastSpecs& specs, FileCommand command) {
  switch (command) {
    case FileCommand::Receive: return &specs.receive;
    case FileCommand::Transmit: return &specs.transmit;
    case FileCommand::View: return &specs.view;
    case FileCommand::Delete:
    // These commands have no recall text of their own; readAnswer falls back to lastSpecs.working
    // for them.
    case FileCommand::SaveScrollback: return nullptr;
  }
  return nullptr;
}

// The leading decimal number of a text ("2" of "2X", 1.5 of "1.5"), 0 when none.
double leadingNumber(ByteView text) {
  // Digits are added up by hand, so trailing text is ignored: "12.34X" gives 12 + 0.3 + 0.04, ".5"
  // gives 0.5 and "-3" gives 0.
  double value = 0;
  std::size_t i = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) value = value * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, scale /= 10)
      value += (text[i] - '0') * scale;
  }
  return value;
}

void listFiles(Session& session, ByteView answer) {
  const Bytes& drive = session.state.loggedDrive;
  Bytes pattern;
  if (answer == "?") {
    pattern = drive + "*.*";
  } else {
    pattern = Bytes(answer.substr(1));
    if (!pattern.empty() && pattern[0] == ' ') pattern.erase(0, 1);
    // With "C:" logged, "?*.TXT" becomes "C:*.TXT". A bare drive gets "*.*" below, so "?A:" lists
    // "A:*.*", and "? " ends as "C:*.*".
    if (pattern.find(':') == Bytes::npos) pattern = drive + pattern;
    if (pattern.back() == ':') pattern += "*.*";
  }
  // Replaces the "?" answer stored by readAnswer, so Space at a following delete prompt brings
  // back the pattern.
  session.state.lastSpecs.working = pattern;
  printLine(session);
  std::vector<Bytes> names;
  if (!attempt(session, FailureSite::DirectoryListing, ResumePoint::EndOfListing,
               [&] { names = session.platform.files().list(pattern); }))
    return;
  Screen& screen = session.screen();
  for (std::size_t i = 0; i < names.size(); ++i) {
    print(session, listingEntry(names[i]));
    if (i + 1 == names.size()) break;
    const int next = static_cast<int>(listingEntry(names[i + 1]).size());
    // The blank takes the cursor's column and the entry the ones after it. With 12-character
    // entries on 80 columns the cursor stands at 78 after the sixth, and 78 + 12 is too far, so a
    // row holds six.
    if (screen.cursorColumn() + next > screen.width()) {
      printLine(session);
    } else {
      print(session, " ");
    }
  }
  // The last entry leaves the cursor behind it; an empty list or a row just ended needs no further
  // line.
  if (screen.cursorColumn() != 1) printLine(session);
}

// Steps of one showing of the prompt line; none when the prompt is to be shown again.
struct Answer {
  bool cancelled = false;
  Bytes text;
};

std::optional<Answer> readAnswer(Session& session, FileCommand command) {
  SessionState& st = session.state;
  Screen& screen = session.screen();
  print(session, "   specification:");
  bool suffixAdded = false;

  Bytes start;
  for (;;) {
    const Key key = waitKey(session.platform);
    // As the first key, Return or Backspace cancels at once; any other accepted key only supplies
    // the starting text for the line input below.
    if (!key.extended && (key.code == kReturn || key.code == kBackspace)) {
      st.lastSpecs.working.clear();
      printLine(session);
      return Answer{true, {}};
    }
    if (key.extended) {
      if (auto text = macroStart(session, key)) {
        start = *text;
        break;
      }
      beep(session);
      continue;
    }
    start = Bytes(1, static_cast<char>(key.code));
    break;
  }
  // The text is tested, not the key, so a macro that is a single blank recalls the last answer
  // too.
  if (start == " ") {
    const Bytes* last = lastSpecFor(st.lastSpecs, command);
    start = last ? *last : st.lastSpecs.working;
  }

  for (;;) {
    showTyped(session, start);
    Bytes text = toUpper(readLineContinuing(session, kMaxAnswer, start));
    printLine(session);
    // Taken after the line end, so it still names the answer's row if that line end scrolled the
    // screen.
    const int answerRow = screen.cursorRow() - 1;
    screen.moveCursor({}, {}, true);
    st.lastSpecs.working = text;
    if (text.empty()) return Answer{true, {}};
    if (text[0] == '?') {
      listFiles(session, text);
      return std::nullopt;
    }
    if (text.find(':') == Bytes::npos) text = st.loggedDrive + text;
    if (Bytes* last = lastSpecFor(st.lastSpecs, command)) *last = text;
    const Bytes& suffix = session.defaults.defaultPacing;
    // Offered once: "C:A.TXT" with a suffix of "=P2" comes back for editing as "C:A.TXT=P2".
    // suffixAdded lets the user delete the suffix and have the answer accepted without it.
    if (text.find('=') == Bytes::npos && command == FileCommand::Transmit && !suffix.empty() && !suffixAdded) {
      suffixAdded = true;
      start = text + suffix;
      screen.moveCursor(answerRow, kAnswerColumn);
      beep(session);
      continue;
    }
    return Answer{false, text};
  }
}

}  // namespace

FileOption readOption(ByteView option, FileCommand command) {
  const TransferOption& kind = matchOption(option);
  const bool transfer = command == FileCommand::Receive || command == FileCommand::Transmit;
  // An option meant for transfers falls back to the plain row under view or delete. The argument
  // is read from the row finally chosen, so such a fallback does not pick up a pacing value by the
  // refused row.
  FileOption out{kind.forEveryCommand || transfer ? &kind : &transferOption(0), {}, 0};
  if (out.kind->takesArgument) {
    out.pacingArgument = Bytes(option.substr(1));
    out.pacingValue = leadingNumber(out.pacingArgument);
  }
  return out;
}

Bytes listingEntry(ByteView name) {
  const std::size_t dot = name.rfind('.');
  Bytes base(name.substr(0, dot));
  Bytes extension = dot == ByteView::npos ? Bytes() : Bytes(name.substr(dot + 1));
  if (base.empty()) {  // a name that starts with its only dot
    base = Bytes(name);
    extension.clear();
  }
  // Short parts are padded and long ones never cut: "A.B.TXT" splits at the last dot into "A.B"
  // and "TXT", and "README" gets blanks for both dot and extension.
  if (base.size() < 8) base.resize(8, ' ');
  if (extension.size() < 3) extension.resize(3, ' ');
  const bool blank = extension == "   ";
  return base + (blank ? " " : ".") + extension;
}

std::optional<Bytes> promptFileName(Session& session, FileCommand command) {
  for (;;) {
    const std::optional<Answer> answer = readAnswer(session, command);
    if (!answer) continue;  // after a listing
    if (answer->cancelled) {
      session.platform.speaker().beep();
      printLine(session, "===CANCELLED===");
      return std::nullopt;
    }
    // Without "=", find gives npos and substr keeps the whole answer.
    Bytes name = answer->text.substr(0, answer->text.find('='));
    session.state.lastSpecs.working = name;
    return name;
  }
}

std::optional<OpenedFile> promptFileSpec(Session& session, FileCommand command, ByteView chosen) {
  SessionState& st = session.state;
  for (;;) {
    const std::optional<Answer> answer = readAnswer(session, command);
    if (!answer) continue;  // after a listing
    if (answer->cancelled) {
      session.platform.speaker().beep();
      printLine(session, "===CANCELLED===");
      return std::nullopt;
    }
    const Bytes& text = answer->text;
    const std::size_t eq = text.find('=');
    OpenedFile opened;
    opened.spec.name = text.substr(0, eq);
    // chosen applies only when there is no "=" at all; "C:A.TXT=" has an empty option of its own.
    opened.spec.option = eq != Bytes::npos ? text.substr(eq + 1) : Bytes(chosen);
    st.lastSpecs.working = opened.spec.name;
    opened.option = readOption(opened.spec.option, command);
    // Must come before the checks below, so that they follow the plain row when the edition lacks
    // the protocol.
    if (opened.option.kind->laterEdition && !session.edition.moreProtocols) opened.option.kind = &transferOption(0);

    // Checked before the opening, so a refused transfer leaves no file open and the strip table as
    // it was.
    if (opened.option.kind->needsEightBits && st.commParams.dataBitCount() != 8) {
      beep(session);
      printLine(session, "*** You must communicate at 8 DATA BITS for binary or XMODEM ***");
      commParamsMenuFromTransfer(session);
      return std::nullopt;
    }
    if (opened.option.kind->stopsStripping && st.stripTable.count > 0) {
      beep(session);
      printLine(session, "*** Stripping disabled for XMODEM ***");
      st.stripTable.count = 0;
    }
    const OpenMode mode = command == FileCommand::Receive ? OpenMode::Append : OpenMode::Input;
    // A batch opens nothing here: the directory or the files must be there.
    const bool batch = opened.option.kind->batch;
    // For a batch the results are dropped: the calls are made only so that a failure shows up
    // here, before the transfer starts. After a failure the prompt is shown again with a fresh
    // OpenedFile.
    if (!attempt(session, FailureSite::FileSpecOpening, ResumePoint::FileSpecPrompt, [&] {
          if (!batch) {
            opened.file = session.platform.files().open(opened.spec.name, mode);
          } else if (command == FileCommand::Receive) {
            batchDirectory(opened.spec.name);
          } else {
            batchFiles(session.platform.files(), opened.spec.name);
          }
        }))
      continue;
    // The rule spans the 17-character prompt, the name and one more: 25 signs for "C:A.TXT".
    printLine(session, Bytes(opened.spec.name.size() + 18, '='));
    return opened;
  }
}

}  // namespace corvane
