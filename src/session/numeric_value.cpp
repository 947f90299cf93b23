// Numbers in settings texts, read as the BASIC function VAL reads them.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "session/defaults_table.h"

namespace corvane {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// &H and &O numbers are taken as plain unsigned values: &HFF is 255, &HFFFF is 65535.
double radixValue(ByteView text, std::size_t p, int radix) {
  double value = 0;
  for (; p < text.size(); ++p) {
    const int d = hexDigit(text[p]);
    if (d < 0 || d >= radix) break;
    value = value * radix + d;
  }
  return value;
}

double decimalValue(ByteView text, std::size_t p) {
  // Collected in the form from_chars reads, which is independent of the locale.
  std::string number;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
    if (text[p] == '-') number += '-';
    ++p;
  }
  bool anyDigit = false;
  for (; p < text.size() && isDigit(text[p]); ++p, anyDigit = true) number += text[p];
  if (p < text.size() && text[p] == '.') {
    number += '.';
    for (++p; p < text.size() && isDigit(text[p]); ++p, anyDigit = true) number += text[p];
  }
  if (!anyDigit) return 0;
  if (p < text.size() && (text[p] == 'E' || text[p] == 'e' || text[p] == 'D' || text[p] == 'd')) {
    std::size_t q = p + 1;
    std::string exponent = "e";
    if (q < text.size() && (text[q] == '+' || text[q] == '-')) exponent += text[q++];
    if (q < text.size() && isDigit(text[q])) {
      for (; q < text.size() && isDigit(text[q]); ++q) exponent += text[q];
      number += exponent;
    }
  }
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Too large or too small for a double: the sign of the exponent tells which.
    const bool negative = number.front() == '-';
    const auto e = number.find('e');
    const bool tiny = e != std::string::npos && number.size() > e + 1 && number[e + 1] == '-';
    if (tiny) return negative ? -0.0 : 0.0;
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  return value;
}

}  // namespace

double numericValue(ByteView text) {
  std::size_t p = 0;
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\n')) ++p;
  if (p < text.size() && text[p] == '&') {
    ++p;
    if (p < text.size() && (text[p] == 'H' || text[p] == 'h')) return radixValue(text, p + 1, 16);
    if (p < text.size() && (text[p] == 'O' || text[p] == 'o')) ++p;
    return radixValue(text, p, 8);
  }
  return decimalValue(text, p);
}

// Halves round away from zero (2.5 gives 3, -2.5 gives -3), as BASIC rounds when it
// makes an integer; values beyond the 16-bit range are held at its ends.
std::int16_t wholeNumber(ByteView text) {
  const double rounded = std::round(numericValue(text));
  if (rounded <= std::numeric_limits<std::int16_t>::min()) return std::numeric_limits<std::int16_t>::min();
  if (rounded >= std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(rounded);
}

}  // namespace corvane
