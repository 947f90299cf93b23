/*
 * Runs the text of an AT command line against a ModemSettings and renders result codes as the text
 * the program reads. runCommands walks the line from left to right, changes settings and registers
 * at once, and hands dialing, hanging up and resuming to the ModemActions it is given. Its outcome
 * carries the answers gathered on the way and at most one result, which resultText turns into
 * words or digits. Both work from the same settings, so a change made by a command line already
 * shapes how its own result is sent.
 */
#include "platform/modem/hayes_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

namespace corvane {

namespace {

// The index is the register number: entry 3 is CR (13), entry 4 is LF (10), and entry 12, a guard
// time of 50 fiftieths, is one second.
constexpr int kFactoryRegisters[ModemSettings::kRegisters] = {
    0, 0, 43, 13, 10, 8, 2, 30, 2, 6, 14, 95, 50, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

struct ResultName {
  ModemResult result;
  int digits;
  const char* words;
};

// For Connect, resultText takes the digits from connectDigits instead of from its row here.
constexpr ResultName kResults[] = {
    {ModemResult::Ok, 0, "OK"},          {ModemResult::Connect, 1, "CONNECT"},
    {ModemResult::Ring, 2, "RING"},      {ModemResult::NoCarrier, 3, "NO CARRIER"},
    {ModemResult::Error, 4, "ERROR"},    {ModemResult::NoDialtone, 6, "NO DIALTONE"},
    {ModemResult::Busy, 7, "BUSY"},      {ModemResult::NoAnswer, 8, "NO ANSWER"},
};

// The classic digit codes of the connect speeds; other speeds say plain 1.
int connectDigits(long speed) {
  switch (speed) {
    case 1200: return 5;
    case 2400: return 10;
    case 4800: return 11;
    case 9600: return 12;
    default: return 1;
  }
}

// Reads a decimal number at `at`; none when there are no digits.
std::optional<int> number(ByteView line, std::size_t& at) {
  if (at >= line.size() || !std::isdigit(static_cast<unsigned char>(line[at]))) return std::nullopt;
  int value = 0;
  while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) {
    // The cap keeps the sum from overflowing however many digits follow, and 1000 is still above
    // the limits runCommands checks, so "S99999?" is refused like "S38?".
    value = std::min(value * 10 + (line[at] - '0'), 1000);
    ++at;
  }
  return value;
}

// With digits chosen the line feed is left out, so the answers to ATI and ATSn? then stand between
// bare CR characters.
Bytes crlf(const ModemSettings& s) {
  Bytes out(1, static_cast<char>(s.registers[ModemSettings::kCarriageReturn]));
  if (s.verbose) out += static_cast<char>(s.registers[ModemSettings::kLineFeed]);
  return out;
}

}  // namespace

void ModemSettings::reset() {
  echo = verbose = true;
  quiet = false;
  for (int i = 0; i < kRegisters; ++i) registers[static_cast<std::size_t>(i)] = kFactoryRegisters[i];
}

Bytes resultText(ModemResult result, const ModemSettings& s, long speed) {
  if (s.quiet) return {};
  for (const ResultName& r : kResults) {
    if (r.result != result) continue;
    if (!s.verbose) {
      const int digits = result == ModemResult::Connect ? connectDigits(speed) : r.digits;
      return std::to_string(digits) + Bytes(1, static_cast<char>(s.registers[ModemSettings::kCarriageReturn]));
    }
    Bytes words = r.words;
    if (result == ModemResult::Connect && speed > 0) words += " " + std::to_string(speed);
    return crlf(s) + words + crlf(s);
  }
  return {};
}

CommandOutcome runCommands(ByteView line, ModemSettings& s, ModemActions& actions) {
  CommandOutcome out;
  std::size_t at = 0;
  // An error ends the line but undoes nothing: "E0X" turns the echo off and then fails at X, and
  // answers gathered before it stay in the outcome.
  auto error = [&out] {
    out.result = ModemResult::Error;
    return out;
  };
  while (at < line.size()) {
    const char command = static_cast<char>(std::toupper(static_cast<unsigned char>(line[at++])));
    if (command == ' ') continue;
    if (command == 'D') {
      // The rest of the line is the dial text; T (tone) and P (pulse) mean nothing here.
      ByteView target = line.substr(at);
      if (!target.empty() && (std::toupper(static_cast<unsigned char>(target[0])) == 'T' ||
                              std::toupper(static_cast<unsigned char>(target[0])) == 'P'))
        target.remove_prefix(1);
      while (!target.empty() && target.front() == ' ') target.remove_prefix(1);
      while (!target.empty() && target.back() == ' ') target.remove_suffix(1);
      if (target.empty()) return error();
      actions.dial(target);
      out.result.reset();
      return out;
    }
    if (command == 'S') {
      const std::optional<int> reg = number(line, at);
      // Something must follow the register number: "S7" alone is an error, while "S7?" and "S7=45"
      // go on.
      if (!reg || *reg >= ModemSettings::kRegisters || at >= line.size()) return error();
      int& value = s.registers[static_cast<std::size_t>(*reg)];
      if (line[at] == '?') {
        ++at;
        char text[8];
        std::snprintf(text, sizeof text, "%03d", value);
        out.information += crlf(s) + text + crlf(s);
      } else if (line[at] == '=') {
        ++at;
        const std::optional<int> v = number(line, at);
        if (!v || *v > 255) return error();
        value = *v;
      } else {
        return error();
      }
      continue;
    }
    // A missing number counts as 0, so "E" is "E0" and "H" is "H0".
    const int n = number(line, at).value_or(0);
    switch (command) {
      case 'E':
      case 'V':
      case 'Q':
        if (n > 1) return error();
        (command == 'E' ? s.echo : command == 'V' ? s.verbose : s.quiet) = n == 1;
        break;
      case 'H':
        if (n != 0) return error();
        actions.hangUp();
        break;
      case 'Z':
        // Z takes effect in the middle of a line: the commands after it work on the factory
        // settings.
        actions.hangUp();
        s.reset();
        break;
      case 'I': out.information += crlf(s) + "corvane built-in modem (telnet)" + crlf(s); break;
      case 'O':
        // ModemLine sends CONNECT itself when it resumes, so no result is left to give. Whatever
        // follows O on the line is not run.
        if (actions.resumeConnection()) {
          out.result.reset();
          return out;
        }
        out.result = ModemResult::NoCarrier;
        return out;
      default: return error();
    }
  }
  out.result = ModemResult::Ok;
  return out;
}

}  // namespace corvane
