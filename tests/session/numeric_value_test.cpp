/*
 * Tests how text is read as a number, first as a floating value and then as a whole number in the
 * 16-bit signed range. Both tables pair a text with its expected value and share one way of naming
 * their cases. Reading stops at the first character that does not fit, and text with no number at
 * its start gives 0.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

#include "session/defaults_table.h"

namespace corvane {
namespace {

// A test name from the case's index and its text, in the letters gtest allows.
template <typename Info>
std::string caseName(const Info& testInfo) {
  // The index keeps the names apart, as gtest requires: the texts "-" and "." would both become a
  // single underscore.
  std::string name = "Case" + std::to_string(testInfo.index) + "_";
  // isalnum is undefined for negative values, hence the cast for characters above 127.
  for (char c : testInfo.param.text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

struct ValueCase {
  Bytes text;
  double value;
};

class NumericValueCases : public ::testing::TestWithParam<ValueCase> {};

TEST_P(NumericValueCases, ReadsAsBasicVal) {
  EXPECT_DOUBLE_EQ(numericValue(GetParam().text), GetParam().value) << "text: " << GetParam().text;
}

// An exponent without digits is ignored, so "1e+" is 1. An & without a letter means octal, as &O
// does: "&17" is 8 + 7 = 15, and "&18" stops before the 8 and gives 1. Blanks, tabs and line feeds
// are skipped at the start, but a carriage return is not, so "\r12" gives 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumericValueCases,
    ::testing::Values(
        ValueCase{"42", 42}, ValueCase{"+7", 7}, ValueCase{"-13", -13}, ValueCase{"3.25", 3.25},
        ValueCase{".5", 0.5}, ValueCase{"-.5", -0.5}, ValueCase{"5.", 5},
        ValueCase{"1E3", 1000}, ValueCase{"1e3", 1000}, ValueCase{"2D2", 200}, ValueCase{"2d-1", 0.2},
        ValueCase{"1.5E+2", 150}, ValueCase{"1e", 1}, ValueCase{"1e+", 1}, ValueCase{"7E-x", 7},
        ValueCase{"&HFF", 255}, ValueCase{"&h1a", 26}, ValueCase{"&HFFFF", 65535}, ValueCase{"&O17", 15},
        ValueCase{"&o17", 15}, ValueCase{"&17", 15}, ValueCase{"&18", 1}, ValueCase{"&H", 0},
        ValueCase{"&", 0}, ValueCase{"&HG", 0},
        ValueCase{" \t\n 12", 12}, ValueCase{"12abc", 12}, ValueCase{"10 ", 10}, ValueCase{"1.2.3", 1.2},
        ValueCase{"abc", 0}, ValueCase{"", 0}, ValueCase{"-", 0}, ValueCase{".", 0}, ValueCase{"+-1", 0},
        ValueCase{"\r12", 0}, ValueCase{"1E-999", 0}),
    [](const auto& testInfo) { return caseName(testInfo); });

TEST(NumericValue, HugeExponentIsInfinite) {
  EXPECT_TRUE(std::isinf(numericValue("1E999")));
  // The sign survives the overflow, which wholeNumber needs to choose the right end of its range.
  EXPECT_LT(numericValue("-1E999"), 0);
}

struct WholeCase {
  Bytes text;
  int value;
};

class WholeNumberCases : public ::testing::TestWithParam<WholeCase> {};

TEST_P(WholeNumberCases, RoundsAndClamps) {
  EXPECT_EQ(wholeNumber(GetParam().text), GetParam().value) << "text: " << GetParam().text;
}

// Halves round away from zero: 2.5 gives 3, where rounding to even would give 2, and -2.5 gives
// -3. Values beyond the range stop at its ends, infinities included. "&HFFFF" is 65535 and so
// becomes 32767; it does not wrap round to -1.
INSTANTIATE_TEST_SUITE_P(
    Texts, WholeNumberCases,
    ::testing::Values(WholeCase{"70", 70}, WholeCase{"2.4", 2}, WholeCase{"2.5", 3}, WholeCase{"-2.5", -3},
                      WholeCase{"-2.4", -2}, WholeCase{"3.5", 4}, WholeCase{"32767", 32767},
                      WholeCase{"32767.4", 32767}, WholeCase{"40000", 32767}, WholeCase{"-32768", -32768},
                      WholeCase{"-99999", -32768}, WholeCase{"1E999", 32767}, WholeCase{"-1E999", -32768},
                      WholeCase{"&H7FFF", 32767}, WholeCase{"&HFFFF", 32767}, WholeCase{"xyz", 0}),
    [](const auto& testInfo) { return caseName(testInfo); });

}  // namespace
}  // namespace corvane
