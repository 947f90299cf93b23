/*
 * Checks that upperCased changes a to z and leaves neighbours such as { and the high byte 0x82.
 */
#include "platform/bytes.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(UpperCased, ChangesOnlyTheLettersAToZ) {
  EXPECT_EQ(upperCased("abc xyz AZ 09 {\x82}`"), "ABC XYZ AZ 09 {\x82}`");
}

}  // namespace
}  // namespace corvane
