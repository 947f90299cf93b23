// ZMODEM's auto-start: the hex header a remote sz begins with (ZRQINIT) or a remote rz
// (ZRINIT), spotted in received text, checked by its CRC. Text that only looks like one
// stays text. The end of a chunk that may begin a header is held back from the screen
// and looked at again in front of the next chunk.
#pragma once
#include <cstddef>

#include "platform/bytes.h"

namespace corvane {

struct ZmodemSpot {
  enum class Found { None, Sender, Receiver };
  Found found = Found::None;
  std::size_t begin = 0;  // found: the text before the header
  std::size_t held = 0;   // none found: the bytes at the end to hold back for now
};

// `text`: what arrived, the bytes held back last time in front; `afterPad`: the text
// shown before it ended in "*".
ZmodemSpot spotZmodemStart(ByteView text, bool afterPad);

}  // namespace corvane
