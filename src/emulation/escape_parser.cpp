#include "emulation/escape_parser.h"

#include <algorithm>
#include <array>
#include <span>

namespace corvane {

enum class EscapeParser::Action : std::uint8_t {
  // The parameter bytes of a control sequence, which leave the state as it is.
  Digit,
  Separator,
  Question,
  // The byte opens a longer sequence ("[", "(" or ")", "Y") and is its intermediate.
  Open,
  TakeRow,  // the VT52 address's row byte
  // The byte ends the sequence.
  EndEscape,
  EndControlSequence,
  EndDesignation,
  EndAddress,
};

namespace {

using State = EscapeParser::State;
using Action = EscapeParser::Action;

constexpr bool isParameter(Action action) { return action <= Action::Question; }
constexpr bool endsSequence(Action action) { return action >= Action::EndEscape; }

// The grammar, in the manner of tmux's input.c: in a state, a byte from `first` to
// `last` does `action` and leads to `next`. A state's steps are tried in order; its
// last one takes every byte.
struct Step {
  std::uint8_t first, last;
  Action action;
  State next;
};

constexpr Step kAnsiStart[] = {
    {'[', '[', Action::Open, State::ControlSequence},
    {'(', ')', Action::Open, State::Designation},
    {0x00, 0xff, Action::EndEscape, State::Start},
};
constexpr Step kVt52Start[] = {
    {'Y', 'Y', Action::Open, State::AddressRow},
    {0x00, 0xff, Action::EndEscape, State::Start},
};
constexpr Step kControlSequence[] = {
    {'0', '9', Action::Digit, State::ControlSequence},
    {';', ';', Action::Separator, State::ControlSequence},
    {'?', '?', Action::Question, State::ControlSequence},
    {0x00, 0xff, Action::EndControlSequence, State::Start},
};
constexpr Step kDesignation[] = {{0x00, 0xff, Action::EndDesignation, State::Start}};
constexpr Step kAddressRow[] = {{0x00, 0xff, Action::TakeRow, State::AddressColumn}};
constexpr Step kAddressColumn[] = {{0x00, 0xff, Action::EndAddress, State::Start}};

// Each state's steps in the two dialects, in the order of State. When the type changes
// while an ANSI sequence is open (Alt-O), VT52 reads the byte as the first after ESC; a
// VT52 address runs to its end in either.
struct StateSteps {
  State state;
  std::span<const Step> vt52, ansi;
};
constexpr StateSteps kGrammar[] = {
    {State::Start, kVt52Start, kAnsiStart},
    {State::ControlSequence, kVt52Start, kControlSequence},
    {State::Designation, kVt52Start, kDesignation},
    {State::AddressRow, kAddressRow, kAddressRow},
    {State::AddressColumn, kAddressColumn, kAddressColumn},
};
constexpr std::size_t kStates = std::size(kGrammar);

struct Transition {
  Action action;
  State next;
};
using Row = std::array<Transition, 256>;
using DialectTable = std::array<Row, kStates>;

constexpr Row rowOf(std::span<const Step> steps) {
  Row row{};
  for (int c = 0; c < 256; ++c) {
    const Step* step = steps.data();
    while (c < step->first || c > step->last) ++step;
    row[static_cast<std::size_t>(c)] = {step->action, step->next};
  }
  return row;
}

// The grammar as a lookup by dialect, state and byte, worked out when compiling.
constexpr std::array<DialectTable, 2> kTransitions = [] {
  std::array<DialectTable, 2> table{};
  for (std::size_t s = 0; s < kStates; ++s) {
    if (kGrammar[s].state != static_cast<State>(s)) throw "the grammar's states are out of order";
    table[static_cast<std::size_t>(Dialect::Vt52)][s] = rowOf(kGrammar[s].vt52);
    table[static_cast<std::size_t>(Dialect::Ansi)][s] = rowOf(kGrammar[s].ansi);
  }
  // takeWhole reads a sequence's parameters by the row of the state that opened it.
  for (const DialectTable& rows : table) {
    for (std::size_t s = 0; s < kStates; ++s) {
      for (const Transition t : rows[s]) {
        if (isParameter(t.action) && t.next != static_cast<State>(s)) throw "a parameter byte leaves its state";
      }
    }
  }
  return table;
}();

const Row& rowFor(Dialect dialect, State state) {
  return kTransitions[static_cast<std::size_t>(dialect)][static_cast<std::size_t>(state)];
}

// A parameter byte, the byte at `at` of the parameter text. A digit grows the value
// being collected (up to 32767); a separator stores it and starts the next, values
// past the tenth going into the spare one; a "?" is skipped, and is the leader when it
// comes first.
void takeParameter(EscapeCommand& cmd, Action action, std::uint8_t c, std::size_t at, int& value, std::size_t& index) {
  cmd.textBytes[at] = static_cast<char>(c);
  if (action == Action::Digit) {
    value = std::min(value * 10 + (c - '0'), kMaxParameterValue);
  } else if (action == Action::Separator) {
    cmd.values[std::min(index, kMaxParameters)] = value;
    value = 0;
    ++index;
  } else if (at == 0) {
    cmd.leader = '?';
  }
}

}  // namespace

bool EscapeParser::feed(std::uint8_t c, Dialect dialect) {
  bool ended = false;
  feedRun(ByteView(reinterpret_cast<const char*>(&c), 1), dialect, ended);
  return ended;
}

// The driver: each byte looked up by the state, the state moved on and the action done.
std::size_t EscapeParser::feedRun(ByteView bytes, Dialect dialect, bool& ended) {
  const auto* const begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto* const stop = begin + bytes.size();
  const auto* p = begin;
  if (state_ == State::Start && p < stop) {
    if (const std::uint8_t* after = takeWhole(p, stop, dialect)) {
      ended = true;
      return static_cast<std::size_t>(after - begin);
    }
  }
  while (p < stop) {
    const std::uint8_t c = *p++;
    const Transition t = rowFor(dialect, state_)[c];
    state_ = t.next;
    if (act(t.action, c)) {
      ended = true;
      return static_cast<std::size_t>(p - begin);
    }
  }
  ended = false;
  return bytes.size();
}

void EscapeParser::open(char intermediate) {
  // The text buffer is not cleared: only its first textLength bytes count.
  command_.intermediate = intermediate;
  command_.leader = 0;
  command_.values[0] = 0;  // the others are set as their separators come
  command_.count = 1;
  command_.textLength = 0;
  index_ = 0;
  value_ = 0;
}

inline void EscapeParser::end(Action action, std::uint8_t c) {
  EscapeCommand& cmd = command_;
  cmd.final = c;
  switch (action) {
    case Action::EndEscape:
      open(0);
      cmd.kind = EscapeCommand::Kind::Escape;
      break;
    case Action::EndControlSequence:
      cmd.values[std::min(index_, kMaxParameters)] = value_;
      cmd.count = std::min(index_ + 1, kMaxParameters);
      cmd.kind = EscapeCommand::Kind::ControlSequence;
      break;
    case Action::EndDesignation:
      cmd.values[0] = 0;  // no parameters, for takeWhole, which opens with no reset
      cmd.count = 1;
      cmd.kind = EscapeCommand::Kind::Designation;
      break;
    case Action::EndAddress:
      cmd.values[1] = c;
      cmd.count = 2;
      cmd.kind = EscapeCommand::Kind::Address;
      cmd.final = 'Y';
      break;
    default: break;  // no ending: never given
  }
}

// Past 255 bytes of parameter text nothing more is kept, the parameters included.
bool EscapeParser::act(Action action, std::uint8_t c) {
  switch (action) {
    case Action::Digit:
    case Action::Separator:
    case Action::Question:
      if (command_.textLength < kMaxParameterText) {
        takeParameter(command_, action, c, command_.textLength++, value_, index_);
      }
      return false;
    case Action::Open: open(static_cast<char>(c)); return false;
    case Action::TakeRow: command_.values[0] = c; return false;
    case Action::EndEscape:
    case Action::EndControlSequence:
    case Action::EndDesignation:
    case Action::EndAddress: break;
  }
  end(action, c);
  return true;
}

// Most sequences come whole in one run: the byte that opens one, its parameters and
// the byte that ends it are then taken in one pass, the same steps as the driver's with
// the values in registers, and of open() only what the ending does not set. None when
// the sequence is not whole there, or its text is longer than 255 bytes, or it is not
// of that form: the driver then reads it from its start, writing again what this wrote.
const std::uint8_t* EscapeParser::takeWhole(const std::uint8_t* p, const std::uint8_t* const stop, Dialect dialect) {
  const Transition first = rowFor(dialect, State::Start)[*p];
  if (first.action != Action::Open) return nullptr;
  const Row& row = rowFor(dialect, first.next);
  EscapeCommand& cmd = command_;
  cmd.intermediate = static_cast<char>(*p++);
  cmd.leader = 0;
  const std::size_t limit = std::min(static_cast<std::size_t>(stop - p), kMaxParameterText);
  int value = 0;
  std::size_t index = 0;
  std::size_t n = 0;
  for (; n < limit; ++n) {
    const Action action = row[p[n]].action;
    if (action != Action::Digit && !isParameter(action)) break;  // digits first: most are
    takeParameter(cmd, action, p[n], n, value, index);
  }
  if (n == limit) return nullptr;
  const Transition last = row[p[n]];
  if (!endsSequence(last.action)) return nullptr;
  cmd.textLength = n;
  index_ = index;
  value_ = value;
  end(last.action, p[n]);
  return p + n + 1;
}

}  // namespace corvane
