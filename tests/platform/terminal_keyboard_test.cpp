#include "platform/terminal_keyboard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "key_print.h"
#include "platform/headless/recording_bell.h"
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
  RecordingBell bell{clock};
  TerminalKeyboard keyboard{pty.slave, clock, bell, KeyDecoder::Encoding::Utf8};

  // Types the bytes and collects keys until `count` have come (or input stops).
  std::vector<Key> typeAndRead(const std::string& bytes, std::size_t count) {
    pty.type(bytes);
    std::vector<Key> keys;
    while (keys.size() < count) {
      if (auto k = keyboard.pollKey()) {
        keys.push_back(*k);
      } else if (!pty.slaveReadable()) {
        break;
      } else {
        clock.t += TerminalKeyboard::kLookInterval;  // the keyboard looks again once this has passed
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

// A UTF-8 terminal: characters become their PC codes, also when a read splits one; a
// character the PC lacks rings the bell and gives no key.
TEST(TerminalKeyboard, CharactersBecomePcCodesAndOthersRingTheBell) {
  Fixture f;
  const std::vector<Key> want = {Key::byte(0x82), Key::byte(0x9c), Key::byte('a')};
  EXPECT_EQ(f.typeAndRead("\u00e9\u00a3\u20aca", want.size()), want);
  EXPECT_EQ(f.bell.rings(), 1u);

  f.pty.type("\xe2\x94");  // the first two bytes of U+2500
  ASSERT_TRUE(f.pty.slaveReadable());
  f.keyboard.service();
  EXPECT_FALSE(f.keyboard.pollKey());
  EXPECT_EQ(f.typeAndRead("\x80", 1), std::vector<Key>{Key::byte(0xc4)});

  f.pty.type("\xc3");  // a broken-off character: the bell once its pause is over
  ASSERT_TRUE(f.pty.slaveReadable());
  f.keyboard.service();
  EXPECT_FALSE(f.keyboard.pollKey());
  f.clock.t += KeyDecoder::kEscapePause;
  EXPECT_FALSE(f.keyboard.pollKey());
  EXPECT_EQ(f.bell.rings(), 2u);
  EXPECT_FALSE(f.keyboard.pendingDeadline());
}

// The encoding comes from the user's locale variables, as the C library reads them;
// a locale this machine lacks still tells by its name.
TEST(TerminalKeyboard, EncodingFollowsTheUsersLocale) {
  struct Case {
    const char *all, *ctype, *lang;
    KeyDecoder::Encoding want;
  };
  using E = KeyDecoder::Encoding;
  const Case cases[] = {
      {nullptr, nullptr, "C.UTF-8", E::Utf8},
      {nullptr, nullptr, "C", E::EightBit},
      {nullptr, nullptr, nullptr, E::EightBit},
      {"C", nullptr, "C.UTF-8", E::EightBit},
      {"", "C.utf8", "C", E::Utf8},
      {nullptr, nullptr, "xx_YY.UTF-8", E::Utf8},
      {nullptr, nullptr, "xx_YY.ISO-8859-1", E::EightBit},
  };
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::optional<std::string> saved[3];
  for (int i = 0; i < 3; ++i) {
    if (const char* v = std::getenv(names[i])) saved[i] = v;
  }
  for (const Case& c : cases) {
    const char* values[] = {c.all, c.ctype, c.lang};
    for (int i = 0; i < 3; ++i) {
      if (values[i]) {
        setenv(names[i], values[i], 1);
      } else {
        unsetenv(names[i]);
      }
    }
    EXPECT_EQ(terminalEncoding(), c.want) << "LC_ALL=" << (c.all ? c.all : "(unset)") << " LC_CTYPE="
                                          << (c.ctype ? c.ctype : "(unset)") << " LANG=" << (c.lang ? c.lang : "(unset)");
  }
  for (int i = 0; i < 3; ++i) {
    if (saved[i]) {
      setenv(names[i], saved[i]->c_str(), 1);
    } else {
      unsetenv(names[i]);
    }
  }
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

// Between two chunks of a busy line the program polls the keyboard each time: the
// descriptor is looked at once a millisecond, and a key typed meanwhile comes with the
// next look.
TEST(TerminalKeyboard, TheDescriptorIsLookedAtOnceAMillisecond) {
  Fixture f;
  f.pty.type("a");
  ASSERT_TRUE(f.pty.slaveReadable());
  EXPECT_EQ(f.keyboard.pollKey(), Key::byte('a'));
  f.pty.type("b");
  ASSERT_TRUE(f.pty.slaveReadable());
  f.clock.t += TerminalKeyboard::kLookInterval - 1;
  EXPECT_FALSE(f.keyboard.pollKey());
  f.clock.t += 1;
  EXPECT_EQ(f.keyboard.pollKey(), Key::byte('b'));
}

}  // namespace
}  // namespace corvane
