/*
 * Keeps scripted keys sorted by time and gives out the earliest once it is due.
 */
#include "platform/headless/scripted_keyboard.h"

namespace corvane {

void ScriptedKeyboard::type(Micros at, ByteView text) {
  for (char c : text) press(at, Key::byte(static_cast<std::uint8_t>(c)));
}

std::optional<Micros> ScriptedKeyboard::nextKeyAfter(Micros after) const {
  // Keys due exactly at `after` are skipped: with keys at 100 and 200, `after` 100 gives 200.
  auto next = keys_.upper_bound(after);
  if (next == keys_.end()) return std::nullopt;
  return next->first;
}

std::optional<Key> ScriptedKeyboard::pollKey() {
  if (keys_.empty() || keys_.begin()->first > clock_.now()) return std::nullopt;
  Key key = keys_.begin()->second;
  keys_.erase(keys_.begin());
  return key;
}

}  // namespace corvane
