// Waiting in real time for what another process, a thread or the kernel brings about
// on its own time: a child's end, a file, bytes passed on by a pseudo-terminal, a
// picture in a terminal. A test looks again and again instead of looking once right
// after its action; the limit is generous, for a loaded machine, and only stops a
// test that would otherwise hang.
#pragma once
#include <chrono>
#include <functional>
#include <thread>

namespace corvane {

inline constexpr std::chrono::milliseconds kGenerousWait{10000};

// Looks at `condition` every `every` until it holds or `limit` has passed (it is looked
// at once more then); true if it held.
inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = kGenerousWait,
                       std::chrono::milliseconds every = std::chrono::milliseconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const bool late = std::chrono::steady_clock::now() >= deadline;
    if (condition()) return true;
    if (late) return false;
    std::this_thread::sleep_for(every);
  }
}

}  // namespace corvane
