#include "platform/headless/headless_platform.h"

namespace corvane {

HeadlessPlatform::HeadlessPlatform(FileSystem& files) : files_(files) {}

void HeadlessPlatform::idle(std::optional<Micros> deadline) {
  ++idleCount_;
  pollsSinceIdle_ = 0;
  // Where the real platform draws a frame, and rings the bell the screen asked for.
  if (screen_.takeBell()) speaker_.beep();
  // Bytes that were held while the queue was full go in as soon as there is room,
  // as the kernel's buffer would be read at once.
  if (line_.serviceCount() > 0) return;

  // A key whose time has come but that the program has not taken yet is no new
  // input: the wait goes on to the next event, as poll() would.
  std::optional<Micros> next = keys_.nextKeyAfter(clock_.now());
  const std::optional<Micros> delivery = line_.nextDelivery();
  if (next || delivery) {
    aloneSince_.reset();
  } else if (deadline) {
    if (!aloneSince_) aloneSince_ = clock_.now();
    if (*deadline - *aloneSince_ > aloneLimit_) {
      aloneSince_.reset();  // the next run has the whole allowance again
      throw HeadlessScriptEnded{"only the program's own deadlines are left", clock_.now()};
    }
  }
  for (auto candidate : {delivery, deadline})
    if (candidate && (!next || *candidate < *next)) next = candidate;
  if (!next) throw HeadlessScriptEnded{"nothing left to wait for", clock_.now()};
  clock_.advanceTo(*next);
  line_.service();
}

std::optional<Key> HeadlessPlatform::pollKey() {
  if (++pollsSinceIdle_ > spinLimit_)
    throw HeadlessScriptEnded{"the program polls the keyboard without ever waiting", clock_.now()};
  return keys_.pollKey();
}

}  // namespace corvane
