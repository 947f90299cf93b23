#include "platform/terminal_keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "key_print.h"
#include "platform/terminal_session.h"
#include "pty_pair.h"

namespace corvane {
namespace {

struct ManualClock : Clock {
  Micros t = 5'000'000;
  Micros now() const override { return t; }
  LocalTime localTime() const override { return {2026, 1, 1, 12, 0, 0}; }
};

struct Fixture {
  PtyPair pty;
  TerminalSession session{pty.slave};
  ManualClock clock;
  TerminalKeyboard keyboard{pty.slave, clock};

  // Types the bytes and collects keys until `count` have come (or input stops).
  std::vector<Key> typeAndRead(const std::string& bytes, std::size_t count) {
    pty.type(bytes);
    std::vector<Key> keys;
    while (keys.size() < count) {
      if (auto k = keyboard.pollKey()) {
        keys.push_back(*k);
      } else if (!pty.slaveReadable()) {
        break;
      }
    }
    return keys;
  }
};

TEST(TerminalKeyboard, KeysFromARealTerminal) {
  Fixture f;
  EXPECT_EQ(f.keyboard.descriptor(), f.pty.slave);
  EXPECT_FALSE(f.keyboard.pollKey());  // nothing typed: no key, and no wait
  const std::vector<Key> want = {Key::byte(3),  Key::byte(19), Key::byte(17), Key::byte(26),
                                 Key::byte(13), Key::byte(8),  Key::scan(72), Key::scan(115),
                                 Key::scan(59), Key::scan(45)};
  EXPECT_EQ(f.typeAndRead("\x03\x13\x11\x1a\r\x7f\x1b[A\x1b[1;5D\x1bOP\x1bx", want.size()), want);
  EXPECT_FALSE(f.keyboard.pendingDeadline());
}

TEST(TerminalKeyboard, LoneEscapeBecomesAKeyAtItsDeadline) {
  Fixture f;
  f.pty.type("\x1b");
  ASSERT_TRUE(f.pty.slaveReadable());
  f.keyboard.service();
  EXPECT_FALSE(f.keyboard.pollKey());
  ASSERT_EQ(f.keyboard.pendingDeadline(), f.clock.t + KeyDecoder::kEscapePause);
  f.clock.t += KeyDecoder::kEscapePause;
  EXPECT_EQ(f.keyboard.pollKey(), Key::byte(27));
  EXPECT_FALSE(f.keyboard.pendingDeadline());
}

TEST(TerminalKeyboard, AGoneTerminalIsNoLongerWatched) {
  Fixture f;
  EXPECT_EQ(f.typeAndRead("q", 1), std::vector<Key>{Key::byte('q')});
  f.pty.closeMaster();  // the terminal window is closed
  while (!f.keyboard.ended() && f.pty.slaveReadable()) f.keyboard.service();
  EXPECT_TRUE(f.keyboard.ended());
  EXPECT_EQ(f.keyboard.descriptor(), -1);
  EXPECT_FALSE(f.keyboard.pollKey());
}

}  // namespace
}  // namespace corvane
