// The options after "=" at the file prompt, one row each: how the transmit command sends
// the file, whether a protocol carries it (and then both commands use it), and what the
// option asks of the line. A new protocol is a file of its own and a row here.
#pragma once
#include "platform/bytes.h"
#include "transfer/protocol.h"

namespace corvane {

// How a transmission without a protocol sends the file's records.
enum class Sending {
  Text,    // up to its end-of-file mark
  Paced,   // line by line, each followed by a pause or the remote's prompt
  Binary,  // every byte
};

struct TransferOption {
  char letter;           // after "=": 'B', 'P', 'X'; 0 for a file named without option
  bool takesArgument;    // the rest of the option is its argument ("P2"); the others stand alone
  bool forEveryCommand;  // holds for view and delete as well, not only receive and transmit
  Sending sending;
  const ProtocolKind* protocol;  // none: the transmission sends by `sending`, the reception captures
  bool needsEightBits;           // refused unless the line has 8 data bits
  bool stopsStripping;           // stripping is turned off
  // The text before "=" names a directory to receive into and the files to send (a
  // name or a pattern), as the protocol carries names; otherwise one file.
  bool batch;
  bool laterEdition;  // only where the edition has moreProtocols
};

// The row of an option text as typed after "=" (upper case); the plain row when no row
// knows it.
const TransferOption& matchOption(ByteView option);
// The row of a letter, as a transmission keeps it; the plain row for 0 or a letter no row has.
const TransferOption& transferOption(char letter);

}  // namespace corvane
