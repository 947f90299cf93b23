// Recognises the escape sequences of both emulations byte by byte and collects each
// into a command, bounded before anything acts on it. It only reads: what a command
// does is the escape interpreter's business.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"

namespace corvane {

// Which emulation reads the byte that follows ESC.
enum class Dialect : std::uint8_t { Vt52, Ansi };

inline constexpr std::size_t kMaxParameterText = 255;
inline constexpr std::size_t kMaxParameters = 10;
inline constexpr int kMaxParameterValue = 32767;

struct EscapeCommand {
  enum class Kind : std::uint8_t {
    Escape,           // ESC and one byte
    ControlSequence,  // ANSI ESC [ parameters final
    Designation,      // ANSI ESC ( or ESC ) and the character set
    Address,          // VT52 ESC Y row column
  };
  Kind kind = Kind::Escape;
  // '[', '(' or ')' for the ANSI forms, 'Y' for the VT52 address; 0 for ESC and one byte.
  char intermediate = 0;
  // '?' when the parameter text begins with it. The actions ignore it, as they ignore
  // a '?' anywhere in the text.
  char leader = 0;
  // The byte that ended the sequence; 'Y' for an address.
  std::uint8_t final = 0;
  // Parameters of a control sequence: up to 10, each 0 to 32767, 0 when not given; an
  // address has the row and column bytes as received. Only the first `count` count; the
  // one past the tenth takes the values that are dropped.
  std::array<int, kMaxParameters + 1> values{};
  std::size_t count = 1;
  // The parameter text of a control sequence as received, at most 255 bytes.
  std::array<char, kMaxParameterText> textBytes{};
  std::size_t textLength = 0;

  // Parameter `index` (from 0), or `whenZero` when it is 0 or was not given.
  int parameter(std::size_t index, int whenZero = 0) const {
    const int v = index < count ? values[index] : 0;
    return v == 0 ? whenZero : v;
  }
  ByteView text() const { return ByteView(textBytes.data(), textLength); }
};

// A state machine in one table: each state and byte give an action and the next state
// (escape_parser.cpp), read by one driver, and by a fast path for the commonest case.
class EscapeParser {
 public:
  // Where a sequence has got to after its ESC.
  enum class State : std::uint8_t { Start, ControlSequence, Designation, AddressRow, AddressColumn };
  // What a byte does, as the table says: defined with the table.
  enum class Action : std::uint8_t;

  // The next byte after an ESC. True when it ended the sequence; command() then holds
  // it until the next byte is given.
  bool feed(std::uint8_t c, Dialect dialect);
  // The bytes after an ESC, fed until one ends the sequence: how many were used, all of
  // them when none ended it (`ended` says which).
  std::size_t feedRun(ByteView bytes, Dialect dialect, bool& ended);
  const EscapeCommand& command() const { return command_; }
  // No part of a sequence collected: the next byte is the first after an ESC.
  bool atStart() const { return state_ == State::Start; }

 private:
  // Does what the table says for c; true when that ended the sequence.
  bool act(Action action, std::uint8_t c);
  // A new command begins, empty.
  void open(char intermediate);
  // The sequence ended by c: the command finished as the action says.
  void end(Action action, std::uint8_t c);
  // The fast path: a sequence whole in [p, stop), or none.
  const std::uint8_t* takeWhole(const std::uint8_t* p, const std::uint8_t* stop, Dialect dialect);

  State state_ = State::Start;
  // The parameter being collected: its index (which may run past the last kept) and its
  // value so far, stored when its separator or the final byte comes.
  std::size_t index_ = 0;
  int value_ = 0;
  EscapeCommand command_;
};

}  // namespace corvane
