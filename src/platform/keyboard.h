// Keys as the PC delivers them: one byte, or NUL followed by a scan code.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/bytes.h"

namespace corvane {

struct Key {
  bool extended = false;  // true: NUL then the scan code in `code`
  std::uint8_t code = 0;  // the byte, or the scan code
  // A character the PC's set lacks, typed on a UTF-8 terminal (not extended, code 0):
  // only given while the keyboard passes characters (passCharacters).
  char32_t character = 0;

  static Key byte(std::uint8_t b) { return {false, b}; }
  static Key scan(std::uint8_t s) { return {true, s}; }
  Bytes text() const { return extended ? Bytes{'\0', static_cast<char>(code)} : Bytes(1, static_cast<char>(code)); }
  bool operator==(const Key&) const = default;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // A key or none; never waits.
  virtual std::optional<Key> pollKey() = 0;
  // Descriptor the idle wait watches for key input (-1: none).
  virtual int descriptor() const = 0;
  // Reads what the descriptor holds into the decoder; called by idle when it is ready.
  virtual void service() = 0;
  // While on, a character the PC's set lacks comes as a Key with its `character` (the
  // terminal loop of an emulation that sends UTF-8); otherwise it only rings the bell.
  virtual void passCharacters(bool) {}
  // When a partial sequence (a lone ESC) is waiting: the moment it becomes a key.
  virtual std::optional<std::int64_t> pendingDeadline() const = 0;
};

}  // namespace corvane
