// YMODEM's block 0: the file's name, a NUL, then its length in decimal, its modification
// time and its mode in octal, separated by blanks, and a NUL; the rest of the block is
// NULs (or what a sender adds after them, which is not read). An empty name ends the
// batch.
#pragma once
#include <optional>

#include "transfer/transfer_files.h"

namespace corvane::ymodem {

// The data of block 0 for the file (none: the block that ends the batch), 128 bytes,
// or 1024 when a long name needs them.
Bytes headerData(const std::optional<FileFacts>& file);

// What block 0 tells; none for the end of the batch. Fields missing or unreadable are
// left unknown, as are a time or mode of 0.
std::optional<FileFacts> readHeader(ByteView data);

}  // namespace corvane::ymodem
