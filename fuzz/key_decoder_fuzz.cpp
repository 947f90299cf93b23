// The key decoder fed the terminal's bytes in pieces, with time passing between them
// (sometimes less than the escape pause, sometimes more), for a UTF-8 terminal and an
// eight-bit one. No byte makes more than one key, a pending sequence is settled by its
// deadline, and once the pause has passed nothing is left pending.
#include "fuzz_input.h"
#include "platform/key_decoder.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  KeyDecoder decoder((input.byte() & 1) ? KeyDecoder::Encoding::EightBit : KeyDecoder::Encoding::Utf8);
  Micros now = 0;
  while (!input.empty()) {
    // A time step of 0 to 127 ms in 1 ms steps, or, with the high bit, a second or more.
    const std::uint8_t step = input.byte();
    now += (step & 0x80) ? 1'000'000 + (step & 0x7F) : Micros{step} * 1000;
    const Bytes chunk = input.chunk();
    decoder.feed(chunk, now);
    // The chunk and what was still pending (a sequence is kept to 16 bytes) at most.
    std::size_t keys = 0;
    while (decoder.next(now)) FUZZ_CHECK(++keys <= chunk.size() + 16);
    if (auto deadline = decoder.deadline()) FUZZ_CHECK(*deadline > now && *deadline <= now + KeyDecoder::kEscapePause);
  }
  // Past the pause an incomplete sequence is settled: keys perhaps, then nothing pending.
  now += KeyDecoder::kEscapePause;
  while (decoder.next(now)) {
  }
  FUZZ_CHECK(!decoder.deadline());
  return 0;
}
