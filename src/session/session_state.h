// The one record of everything the parts of the program share during a run.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "platform/bytes.h"
#include "session/comm_params.h"
#include "session/terminal_modes.h"
#include "session/transmission_record.h"

namespace corvane {

struct StripPair {
  char strip = 0;
  Bytes replacement;  // empty, or one byte
  bool operator==(const StripPair&) const = default;
};

struct StripTable {
  int count = 0;  // 0 = stripping off
  std::array<StripPair, 3> pairs{};
  bool operator==(const StripTable&) const = default;
};

// The strings keys send as if typed.
struct KeyMacros {
  std::array<Bytes, 40> functionKeyStrings{};  // F1-F10, Alt-F1..F10, Shift-F1..F10, Ctrl-F1..F10
  std::array<Bytes, 10> tempAltStrings{};      // Alt-1..Alt-0
  int directoryPage = 1;                       // the key directory's page, 1 to 4, kept between visits
};

// The file prompt's last answers, drive and option included; empty at start-up.
struct LastSpecs {
  Bytes receive, transmit, view;
  Bytes working;  // what the prompt left behind last; the delete command recalls it
};

// The dialing values kept for the whole run.
struct DialingState {
  Bytes modemCommand, longDistancePlus, longDistanceMinus;  // as last read from corvane.dir
  int page = 1;                                             // directory page shown, 1 to 4
  Bytes lastName;                                           // the entry last dialled, 24 characters
  Bytes callStart;                                          // timeText when the call began; empty: none
  Bytes entryTyped;                                         // the entry being dialled, as typed without "+" or "-"
};

// The emulation's modes (terminal type, width, printout flag...) come from
// TerminalModes, so the emulation can be given its part alone; what it keeps for
// itself (the sequence being read, the character set, the rendition) is its own.
struct SessionState : TerminalModes {
  bool echoOn = false;
  bool messagesOn = false;
  Bytes printBuffer;
  bool captureOn = false;
  // A file protocol receives into the capture file: a fault on the line lets it go on,
  // a full disk cancels it.
  bool protocolReceiving = false;
  bool transmitting = false;
  // ZMODEM's auto-start: the terminal loop lets the incoming path look for a remote sz's
  // or rz's first header (spotZmodem), which holds back the end of a chunk that may
  // begin one until the next (zmodemHeld), remembers a "*" shown last (zmodemAfterPad),
  // and tells what it found (remoteZmodem).
  enum class RemoteZmodem { None, Sends, Receives };
  bool spotZmodem = false;
  Bytes zmodemHeld;
  bool zmodemAfterPad = false;
  RemoteZmodem remoteZmodem = RemoteZmodem::None;
  std::optional<Transmission> transmission;  // the transmission under way
  bool splitScreenOn = false;
  Bytes splitLine;
  std::int16_t splitColumn = 0;
  std::int16_t typedColumn = 0;
  std::int16_t marginWidth = 0;
  bool xoffSent = false;
  bool tempAltEntry = false;
  bool tempAltPick = false;
  int savedRow = 1, savedColumn = 1;
  Bytes redialNumber;
  Bytes captureFileName, transferFileName;
  StripTable stripTable;
  Bytes crSubstitute;  // one byte, or empty
  int foreground = 7, background = 0, highlight = 15;
  Bytes loggedDrive;
  bool helpLineOn = true;
  Bytes statusMessage;
  bool rate450 = false;
  bool lineLost = false;  // the line was lost or not reopened: closed until Alt-H reopens it
  // While the line is lost: its device is away for now (unplugged, in use, not yet
  // permitted) and the terminal loop tries it again every second.
  bool lineAwaited = false;
  Bytes lineLostText;  // what row 25 says of it meanwhile
  Bytes lineSpec, modemInit;
  CommParams commParams;
  Bytes pacingText;
  // The records of the file transfers, the key macros and the dialing.
  LastSpecs lastSpecs;
  KeyMacros macros;
  DialingState dialing;
};

}  // namespace corvane
