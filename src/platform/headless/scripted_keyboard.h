// Keys for tests: each becomes available at a virtual time, in the order scripted.
#pragma once
#include <cstddef>
#include <map>
#include <optional>

#include "platform/clock.h"
#include "platform/keyboard.h"

namespace corvane {

class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(const Clock& clock) : clock_(clock) {}

  // Keys pressed at the same time come in the order they were scripted.
  void press(Micros at, Key key) { keys_.emplace(at, key); }
  // Each byte of the text is a key of its own, all at `at`.
  void type(Micros at, ByteView text);
  void pressNow(Key key) { press(clock_.now(), key); }
  void typeNow(ByteView text) { type(clock_.now(), text); }

  // The earliest time of a key still to come after `after`, if any.
  std::optional<Micros> nextKeyAfter(Micros after) const;
  // Keys not taken yet, whether their time has come or not.
  std::size_t remaining() const { return keys_.size(); }
  void clear() { keys_.clear(); }

  // The first key whose time has come.
  std::optional<Key> pollKey() override;
  int descriptor() const override { return -1; }
  void service() override {}
  std::optional<std::int64_t> pendingDeadline() const override { return std::nullopt; }

 private:
  const Clock& clock_;
  std::multimap<Micros, Key> keys_;
};

}  // namespace corvane
