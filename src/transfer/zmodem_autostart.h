// ZMODEM's auto-start: the hex header a remote sz begins with (ZRQINIT) or a remote rz
// (ZRINIT), spotted in received text, checked by its CRC. Text that only looks like one
// stays text. A header split over two chunks is found from the carried end of the first.
#pragma once
#include <cstddef>

#include "platform/bytes.h"

namespace corvane {

struct ZmodemSpot {
  enum class Found { None, Sender, Receiver };
  Found found = Found::None;
  std::size_t begin = 0;  // in the chunk: the text before the header
};

// `carry` keeps what of the chunk may begin a header, for the next call.
ZmodemSpot spotZmodemStart(Bytes& carry, ByteView chunk);

}  // namespace corvane
