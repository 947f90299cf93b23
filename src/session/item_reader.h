// Reads a text file item by item, the way the program reads its own text files (the
// defaults file, the Alt-key set files): quoted or unquoted items, separated by commas
// or line ends, so hand-written files read the same as the ones the program writes.
#pragma once
#include <cstddef>

#include "platform/bytes.h"
#include "platform/files.h"

namespace corvane {

inline constexpr std::size_t kMaxItemLength = 255;

class ItemReader {
 public:
  // The data ends at the first 0x1A byte, if there is one.
  explicit ItemReader(Bytes data);

  // The next item:
  // - spaces, tabs and line feeds before it are skipped;
  // - a quoted item is every byte up to the closing quote (CR and LF included); after
  //   it, spaces and then one comma, or one CR with an optional LF, are consumed. A quote
  //   that is never closed takes the rest of the data;
  // - an unquoted item runs up to the next comma or CR, drops the line feeds inside and
  //   loses its trailing spaces; the comma, or the CR and an LF after it, is consumed.
  // Throws Failure InputPastEnd when nothing but blanks is left, and StringTooLong for
  // an item over 255 bytes; that item is passed over all the same, so the next read
  // starts after it. Every call either fails at the end or consumes at least one byte.
  Bytes next();

  // Only spaces, tabs and line feeds are left.
  bool atEnd() const;

 private:
  std::size_t firstItemByte() const;

  Bytes data_;
  std::size_t pos_ = 0;
};

// The bytes of a file opened for sequential reading, at most `limit` of them (what the
// format can hold: a longer file is damaged, and never read into memory whole);
// failures of the file are thrown.
Bytes readWholeFile(File& file, std::size_t limit);

}  // namespace corvane
