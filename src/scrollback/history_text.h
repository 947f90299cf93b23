// The scrollback's rows as text: the whole of it for a file, and the finding of a text
// in it, backwards.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/bytes.h"
#include "session/scrollback.h"

namespace corvane {

// Every row kept, oldest first, without its trailing spaces, each ended by CR LF: the
// characters as their CP437 bytes, as the screen dump writes them.
Bytes historyText(const Scrollback& store);

// Where a text stands: its row's number, its first column (from 0) and its length.
struct HistoryMatch {
  std::uint64_t row = 0;
  int column = 0;
  int length = 0;
};

// The nearest place before row `row`, column `column` (the row's later columns and the
// rows after it not looked at) that holds `text`, letters of either case alike.
std::optional<HistoryMatch> findBackwards(const Scrollback& store, ByteView text, std::uint64_t row, int column);

}  // namespace corvane
