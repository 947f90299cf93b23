// The file prompt the receive, transmit, view and delete commands share: a file name
// with an option ("=X", "=B", "=P..."), recall of the last answer, listing with "?",
// the line check the option needs, and the opening of the file.
#pragma once
#include <memory>
#include <optional>

#include "session/session.h"
#include "transfer/transfer_options.h"

namespace corvane {

// The commands by the scan code of their key (PgDn and PgUp count as Alt-R and Alt-T).
enum class FileCommand { Receive = 19, Transmit = 20, View = 47, Delete = 21, SaveScrollback = 48 };

// The answer, upper-cased: the name (drive in front) and the text after the first "=".
struct FileSpec {
  Bytes name;
  Bytes option;
};

// The option as it holds for the command that owns it.
struct FileOption {
  const TransferOption* kind = nullptr;  // the plain row where it does not hold for the command
  Bytes pacingArgument;                  // after the letter, for the row that takes one ("P2": "2")
  double pacingValue = 0;                // its leading decimal number
};

FileOption readOption(ByteView option, FileCommand command);

struct OpenedFile {
  FileSpec spec;
  FileOption option;
  std::unique_ptr<File> file;  // receive: for appending; the others: for reading; none for a batch
};

// Runs the prompt after the command's title. None: cancelled, or refused for the line
// settings (the parameters display has been shown); the terminal loop goes on.
// `chosen`: the option an answer without "=" gets (none: the plain row).
std::optional<OpenedFile> promptFileSpec(Session& session, FileCommand command, ByteView chosen = {});

// The same prompt for a file the caller writes whole itself: the name (drive in front,
// upper-cased, any "=" and what follows dropped), or none when cancelled.
std::optional<Bytes> promptFileName(Session& session, FileCommand command);

// The entry of a listing: the name in 8 columns, "." (a blank for no extension) and the
// extension in 3; longer names as long as they are.
Bytes listingEntry(ByteView name);

}  // namespace corvane
