#include "emulation/escape_parser.h"

#include <algorithm>

namespace corvane {

namespace {

bool isParameterByte(std::uint8_t c) { return (c >= '0' && c <= '9') || c == ';' || c == '?'; }

// A digit grows the value being collected (up to 32767); a separator stores it and
// starts the next, values past the tenth going into the spare one. False for any other
// byte.
bool takeDigitOrSeparator(EscapeCommand& cmd, std::uint8_t c, int& value, std::size_t& index) {
  if (static_cast<unsigned>(c - '0') <= 9) {  // a digit, the commonest
    value = std::min(value * 10 + (c - '0'), kMaxParameterValue);
    return true;
  }
  if (c != ';') return false;
  cmd.values[std::min(index, kMaxParameters)] = value;
  value = 0;
  ++index;
  return true;
}

// The value being collected stored, and the count of those kept.
void closeValues(EscapeCommand& cmd, int value, std::size_t index) {
  cmd.values[std::min(index, kMaxParameters)] = value;
  cmd.count = std::min(index + 1, kMaxParameters);
}

}  // namespace

// Parameter bytes (digits, ';' and '?') from p on, up to the first other byte: where
// that one is, or stop. Past 255 bytes of text nothing more is kept, the parameters
// included; past the tenth parameter values are dropped (into the spare value past the
// tenth); a value stops growing at 32767.
const std::uint8_t* EscapeParser::collectParameters(const std::uint8_t* p, const std::uint8_t* const stop) {
  EscapeCommand& cmd = command_;
  const std::size_t length = cmd.textLength;
  const std::size_t room = std::min(static_cast<std::size_t>(stop - p), kMaxParameterText - length);
  if (length == 0 && room > 0 && *p == '?') cmd.leader = '?';
  char* const text = cmd.textBytes.data() + length;
  std::size_t index = index_;  // worked on in locals, stored once at the end
  int value = cmd.values[std::min(index, kMaxParameters)];
  std::size_t n = 0;
  for (; n < room; ++n) {
    const std::uint8_t c = p[n];
    text[n] = static_cast<char>(c);  // counted only if it is a parameter byte
    if (!takeDigitOrSeparator(cmd, c, value, index) && c != '?') break;
  }
  closeValues(cmd, value, index);
  cmd.textLength = length + n;
  index_ = index;
  p += n;
  if (n == room) {
    while (p < stop && isParameterByte(*p)) ++p;
  }
  return p;
}

// The parameters and final byte of a control sequence when all of them are in
// [p, stop) and the parameters are digits and separators only, the commonest form: in
// one pass, each value in a register until its separator comes. Where the sequence ends
// after its final byte; none when it is not whole there or not of that form (the stages
// then collect it from its start, over what this wrote).
const std::uint8_t* EscapeParser::collectWhole(const std::uint8_t* p, const std::uint8_t* const stop) {
  EscapeCommand& cmd = command_;
  const std::size_t limit = std::min(static_cast<std::size_t>(stop - p), kMaxParameterText);
  char* const text = cmd.textBytes.data();
  std::size_t index = 0;
  int value = 0;
  std::size_t n = 0;
  for (; n < limit; ++n) {
    const std::uint8_t c = p[n];
    text[n] = static_cast<char>(c);  // counted only if it is a parameter byte
    if (!takeDigitOrSeparator(cmd, c, value, index)) break;
  }
  if (n == limit || p[n] == '?') return nullptr;
  closeValues(cmd, value, index);
  cmd.textLength = n;
  cmd.intermediate = '[';
  cmd.leader = 0;
  cmd.kind = EscapeCommand::Kind::ControlSequence;
  cmd.final = p[n];
  return p + n + 1;
}

bool EscapeParser::feed(std::uint8_t c, Dialect dialect) {
  switch (stage_) {
    case Stage::AddressRow:
      command_.values[0] = c;
      stage_ = Stage::AddressColumn;
      return false;
    case Stage::AddressColumn:
      command_.values[1] = c;
      command_.count = 2;
      return end(EscapeCommand::Kind::Address, 'Y');
    case Stage::ControlSequence:
      if (dialect != Dialect::Ansi) break;  // the type changed: c is read as the first byte
      if (isParameterByte(c)) {
        collectParameters(&c, &c + 1);
        return false;
      }
      return end(EscapeCommand::Kind::ControlSequence, c);
    case Stage::Designation:
      if (dialect != Dialect::Ansi) break;
      return end(EscapeCommand::Kind::Designation, c);
    case Stage::Start: break;
  }
  return first(c, dialect);
}

std::size_t EscapeParser::feedRun(ByteView bytes, Dialect dialect, bool& ended) {
  const auto* const begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto* const stop = begin + bytes.size();
  const auto* p = begin;
  if (stage_ == Stage::Start && dialect == Dialect::Ansi && p < stop && *p == '[') {
    // The commonest start, without the stages.
    if (const std::uint8_t* after = collectWhole(p + 1, stop)) {
      ended = true;
      return static_cast<std::size_t>(after - begin);
    }
    open(Stage::ControlSequence, '[');
    ++p;
  }
  while (p < stop) {
    // The parameters of a control sequence, most of its bytes, in one loop, then the
    // byte that ends it.
    if (stage_ == Stage::ControlSequence && dialect == Dialect::Ansi) {
      p = collectParameters(p, stop);
      if (p == stop) break;
      ended = end(EscapeCommand::Kind::ControlSequence, *p++);
      return static_cast<std::size_t>(p - begin);
    }
    if (feed(*p++, dialect)) {
      ended = true;
      return static_cast<std::size_t>(p - begin);
    }
  }
  ended = false;
  return bytes.size();
}

void EscapeParser::open(Stage stage, char intermediate) {
  // The text buffer is not cleared: only its first textLength bytes count.
  command_.intermediate = intermediate;
  command_.leader = 0;
  command_.values[0] = 0;  // the others are set as their separators come
  command_.count = 1;
  command_.textLength = 0;
  index_ = 0;
  stage_ = stage;
}

bool EscapeParser::first(std::uint8_t c, Dialect dialect) {
  if (dialect == Dialect::Ansi && c == '[') {
    open(Stage::ControlSequence, '[');
    return false;
  }
  if (dialect == Dialect::Ansi && (c == '(' || c == ')')) {
    open(Stage::Designation, static_cast<char>(c));
    return false;
  }
  if (dialect == Dialect::Vt52 && c == 'Y') {
    open(Stage::AddressRow, 'Y');
    return false;
  }
  open(Stage::Start, 0);
  return end(EscapeCommand::Kind::Escape, c);
}

bool EscapeParser::end(EscapeCommand::Kind kind, std::uint8_t final) {
  command_.kind = kind;
  command_.final = final;
  stage_ = Stage::Start;
  return true;
}

}  // namespace corvane
