#include "emulation/escape_parser.h"

#include <algorithm>

namespace corvane {

namespace {

bool isParameterByte(std::uint8_t c) { return (c >= '0' && c <= '9') || c == ';' || c == '?'; }

}  // namespace

// Parameter bytes (digits, ';' and '?') from p on, up to the first other byte: where
// that one is, or stop. Past 255 bytes of text nothing more is kept, the parameters
// included; past the tenth parameter values are dropped; a value stops growing at 32767.
const std::uint8_t* EscapeParser::collectParameters(const std::uint8_t* p, const std::uint8_t* const stop) {
  EscapeCommand& cmd = command_;
  // Worked on in locals, and stored once at the end.
  std::size_t length = cmd.textLength, index = index_;
  int value = index < kMaxParameters ? cmd.values[index] : 0;
  const std::uint8_t* const kept = p + std::min(static_cast<std::ptrdiff_t>(kMaxParameterText - length), stop - p);
  for (; p < kept; ++p) {
    const std::uint8_t c = *p;
    if (static_cast<unsigned>(c - '0') <= 9) {  // a digit, the commonest
      value = std::min(value * 10 + (c - '0'), kMaxParameterValue);
    } else if (c == ';') {
      if (index < kMaxParameters) cmd.values[index] = value;
      value = 0;
      if (++index < kMaxParameters) cmd.count = index + 1;
    } else if (c == '?') {
      if (length == 0) cmd.leader = '?';
    } else {
      break;
    }
    cmd.textBytes[length++] = static_cast<char>(c);
  }
  if (p == kept) {
    while (p < stop && isParameterByte(*p)) ++p;
  }
  if (index < kMaxParameters) cmd.values[index] = value;
  cmd.textLength = length;
  index_ = index;
  return p;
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
  while (p < stop) {
    // The parameters of a control sequence, most of its bytes, in one loop.
    if (stage_ == Stage::ControlSequence && dialect == Dialect::Ansi) {
      p = collectParameters(p, stop);
      if (p == stop) break;
    }
    if (feed(*p++, dialect)) {
      ended = true;
      return static_cast<std::size_t>(p - begin);
    }
  }
  ended = false;
  return bytes.size();
}

bool EscapeParser::first(std::uint8_t c, Dialect dialect) {
  // The text buffer is not cleared: only its first textLength bytes count.
  command_.intermediate = 0;
  command_.leader = 0;
  command_.values.fill(0);
  command_.count = 1;
  command_.textLength = 0;
  index_ = 0;
  if (dialect == Dialect::Ansi && c == '[') {
    command_.intermediate = '[';
    stage_ = Stage::ControlSequence;
    return false;
  }
  if (dialect == Dialect::Ansi && (c == '(' || c == ')')) {
    command_.intermediate = static_cast<char>(c);
    stage_ = Stage::Designation;
    return false;
  }
  if (dialect == Dialect::Vt52 && c == 'Y') {
    command_.intermediate = 'Y';
    stage_ = Stage::AddressRow;
    return false;
  }
  return end(EscapeCommand::Kind::Escape, c);
}

bool EscapeParser::end(EscapeCommand::Kind kind, std::uint8_t final) {
  command_.kind = kind;
  command_.final = final;
  stage_ = Stage::Start;
  return true;
}

}  // namespace corvane
