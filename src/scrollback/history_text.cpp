#include "scrollback/history_text.h"

namespace corvane {

namespace {

// The byte a cell's character is written as. A character beyond the byte (a cell
// holding a wider code) has no CP437 byte; it is written as "?".
// A character CP437 lacks is written as its stand-in.
char byteOf(const Cell& cell) { return static_cast<char>(cell.ch); }

std::uint32_t folded(std::uint32_t ch) { return ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch; }

bool matchesAt(const Scrollback::Row& row, int kept, int at, ByteView text) {
  if (at + static_cast<int>(text.size()) > kept) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (folded(static_cast<std::uint32_t>(row[static_cast<std::size_t>(at) + i].ch)) !=
        folded(static_cast<unsigned char>(text[i])))
      return false;
  }
  return true;
}

}  // namespace

Bytes historyText(const Scrollback& store) {
  Bytes text;
  text.reserve(store.size() * 42);
  Scrollback::Row row;
  for (std::uint64_t n = store.first(); n < store.end(); ++n) {
    int kept = store.row(n, row);
    while (kept > 0 && row[static_cast<std::size_t>(kept - 1)].ch == ' ') --kept;  // blanks of any colour
    for (int c = 0; c < kept; ++c) text += byteOf(row[static_cast<std::size_t>(c)]);
    text += "\r\n";
  }
  return text;
}

std::optional<HistoryMatch> findBackwards(const Scrollback& store, ByteView text, std::uint64_t row, int column) {
  if (text.empty() || store.size() == 0) return std::nullopt;
  Scrollback::Row cells;
  const int length = static_cast<int>(text.size());
  std::uint64_t n = std::min(row, store.end() - 1);
  if (n != row) column = Screen::kMaxColumns;  // from past the last row: all of it
  for (; n >= store.first(); --n, column = Screen::kMaxColumns) {
    const int kept = store.row(n, cells);
    for (int at = std::min(column, kept) - 1; at >= 0; --at) {
      if (matchesAt(cells, kept, at, text)) return HistoryMatch{n, at, length};
    }
    if (n == 0) break;
  }
  return std::nullopt;
}

}  // namespace corvane
