/*
 * Turns the numbered texts of the defaults table into the typed settings a session runs on.
 * Applying reads the entries, rewrites some of them in a normal form, and fills both the session's
 * state and the table's derived defaults. Its last step copies those derived defaults into the
 * working settings, a step that can also be called alone to undo temporary changes. An edited
 * entry therefore has no effect until the table is applied again.
 */
#include "session/defaults_table.h"

#include <cmath>
#include <utility>

#include "platform/failure.h"
#include "session/edition.h"
#include "session/session.h"

namespace corvane {

namespace {

// The order must be that of Entry: entry k is kFactory[k - 1]. "Term. type" stands last, so a
// table of 29 entries simply ends before it.
const std::pair<const char*, const char*> kFactory[DefaultsTable::kMaxEntries] = {
    {"Baud rate", "300"},
    {"Parity", "E"},
    {"Data bits", "7"},
    {"Stop bits", "1"},
    {"Echo", "N"},
    {"Messages", "N"},
    {"Strip #1", "0"},
    {"Replace #1", "0"},
    {"Strip #2", "0"},
    {"Replace #2", "0"},
    {"Strip #3", "0"},
    {"Replace #3", "0"},
    {"Pacing p=", ""},
    {"Logged drive", "B:"},
    {"Margin width", "70"},
    {"Screendump file", "B:SCRNDUMP.CVN"},
    {"Redial delay", "20"},
    {"Connect prompt", "CONNECT"},
    {"Line 25 help", "Y"},
    {"Foreground", "7"},
    {"Background", "0"},
    {"High inten.", "15"},
    {"Print port", "LPT1:"},
    {"Print init.", ""},
    {"Print width", "80"},
    {"Comm. port", "COM1:"},
    {"Comm. init.", ",CS,DS"},
    {"Modem init.", ""},
    {"C/R subst.", "}"},
    {"Term. type", "TTY"},
};

// Starts at 1 because the table's arrays are indexed from 1; slot 0 is not used.
enum Entry {
  BaudRate = 1, Parity, DataBits, StopBits, Echo, Messages, Strip1, Replace1, Strip2,
  Replace2, Strip3, Replace3, Pacing, LoggedDrive, MarginWidth, ScreendumpFile,
  RedialDelay, ConnectPrompt, HelpLine, Foreground, Background, Highlight, PrintPort,
  PrintInit, PrintWidth, CommPort, CommInit, ModemInit, CrSubstitute, TermType,
};

void upperCaseInPlace(Bytes& text) { text = toUpper(text); }

// "Y" stays and gives on; anything else is rewritten as "N" and gives off.
bool yesNoInPlace(Bytes& value) {
  // Done before the comparison, so a small "y" counts as yes.
  upperCaseInPlace(value);
  if (value == "Y") return true;
  value = "N";
  return false;
}

// A character code of a strip or replace entry: 0 for anything outside 0-255 and for
// 0 itself, which also rewrites the entry as "0".
int characterCodeInPlace(Bytes& value) {
  const double v = numericValue(value);
  // The range is tested before rounding: 255.4 is refused and gives 0, while 64.6 gives 65 and
  // keeps its text. 0.4 rounds to 0, so its entry becomes "0".
  const int code = v < 0 || v > 255 ? 0 : static_cast<int>(std::round(v));
  if (code == 0) value = "0";
  return code;
}

// Compared as written, in capitals; every text not named here gives Vt52.
TerminalType terminalTypeOf(ByteView text) {
  if (text == "TTY" || text == "NONE") return TerminalType::None;
  if (text == "ANSI" || text == "VT100") return TerminalType::Ansi;
  if (text == "VT220") return TerminalType::Vt220;
  return TerminalType::Vt52;
}

}  // namespace

DefaultsTable factoryDefaults(const Edition& edition) {
  DefaultsTable table;
  table.count = edition.defaultsCount;
  for (int k = 1; k <= table.count; ++k) {
    table.labels[k] = kFactory[k - 1].first;
    table.values[k] = kFactory[k - 1].second;
  }
  return table;
}

void applyDefaults(Session& session) {
  DefaultsTable& t = session.defaults;
  SessionState& s = session.state;
  auto& v = t.values;

  s.commParams = CommParams{v[BaudRate], v[Parity], v[DataBits], v[StopBits]};
  t.defaultEcho = yesNoInPlace(v[Echo]);
  t.defaultMessages = yesNoInPlace(v[Messages]);

  StripTable strip;
  for (int k = 0; k < 3; ++k) {
    // Strip and replace entries alternate, so a step of 2 reaches the next pair: 7 and 8, 9 and
    // 10, 11 and 12.
    const int stripCode = characterCodeInPlace(v[Strip1 + 2 * k]);
    const int replaceCode = characterCodeInPlace(v[Replace1 + 2 * k]);
    // Skipped only after both codes were read, so both entries are normalised. The pairs are
    // packed: if only the third is set, it becomes pairs[0] with a count of 1.
    if (stripCode == 0) continue;
    StripPair& pair = strip.pairs[static_cast<std::size_t>(strip.count++)];
    pair.strip = static_cast<char>(stripCode);
    // Code 0 means no replacement character, so the pair holds an empty text.
    pair.replacement = replaceCode == 0 ? Bytes() : Bytes(1, static_cast<char>(replaceCode));
  }
  t.defaultStripTable = strip;

  t.defaultPacing = v[Pacing].empty() ? Bytes() : "=P" + v[Pacing];
  // Only the first character counts: "C:DATA" becomes "C:".
  v[LoggedDrive] = v[LoggedDrive].substr(0, 1) + ":";
  s.loggedDrive = v[LoggedDrive];

  s.marginWidth = wholeNumber(v[MarginWidth]);
  t.screenDumpFile = v[ScreendumpFile];
  t.redialDelay = wholeNumber(v[RedialDelay]);
  t.connectPrompt = v[ConnectPrompt];

  upperCaseInPlace(v[HelpLine]);
  // Unlike the yes/no entries above, anything but "N" means on, and the entry is not rewritten to
  // "Y" or "N".
  s.helpLineOn = v[HelpLine] != "N";

  s.foreground = wholeNumber(v[Foreground]);
  s.background = wholeNumber(v[Background]);
  s.highlight = wholeNumber(v[Highlight]);

  t.printPort = v[PrintPort];
  t.printInit = v[PrintInit];
  try {
    session.platform.printers().setPrinterWidth(t.printPort, wholeNumber(v[PrintWidth]));
  } catch (const Failure&) {
    // A printer name or width that is refused leaves the printer as it was.
  }

  // Only now: connectPrompt keeps the case it was stored in until the next apply.
  upperCaseInPlace(v[ConnectPrompt]);

  // A device path is taken with or without its closing ":".
  t.commPort = v[CommPort];
  // Only the derived port gets the colon; the entry keeps the text as it was given.
  if (t.commPort.starts_with('/') && !t.commPort.ends_with(':')) t.commPort += ':';
  t.firstAdapter = t.commPort == "COM1:";
  t.commInit = v[CommInit];
  // No comma is put before the last part, since the init text brings its own: the factory values
  // give "COM1:300,E,7,1,CS,DS".
  t.defaultLineSpec = t.commPort + v[BaudRate] + "," + v[Parity] + "," + v[DataBits] + "," +
                      v[StopBits] + v[CommInit];
  s.modemInit = v[ModemInit];
  s.crSubstitute = v[CrSubstitute].substr(0, 1);

  // The count is tested so that a table ending before this entry gives None, not whatever its
  // unused slot holds.
  s.terminalType = session.edition.emulation && t.count >= TermType ? terminalTypeOf(v[TermType])
                                                                      : TerminalType::None;
  // The arrow keys send the forms of the type chosen, from the first key (TTY keeps the
  // ESC of the start).
  if (s.terminalType == TerminalType::Ansi || s.terminalType == TerminalType::Vt220) {
    s.cursorKeyPrefix = "\x1b[";
  } else if (s.terminalType == TerminalType::Vt52) {
    s.cursorKeyPrefix = "\x1b";
  }
  // Must come last, as it copies the defaults derived above. Applying thus also drops temporary
  // changes to echo, messages, stripping, pacing and the line specification.
  resetToDefaults(session);
}

void resetToDefaults(Session& session) {
  const DefaultsTable& t = session.defaults;
  SessionState& s = session.state;
  s.lineSpec = t.defaultLineSpec;
  s.echoOn = t.defaultEcho;
  s.messagesOn = t.defaultMessages;
  s.stripTable = t.defaultStripTable;
  s.pacingText = t.defaultPacing;
}

}  // namespace corvane
