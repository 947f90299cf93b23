/*
 * Tests how ItemReader splits file data into quoted and unquoted items, and how it reports items
 * that are too long and the end of the data. A table of inputs is run through one helper, which
 * reads until the reader fails with InputPastEnd and gathers what came before. Two further tests
 * look at the exact failure for a long item and at atEnd.
 */
#include "session/item_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/failure.h"

namespace corvane {
namespace {

// Every item the data gives, then the condition that ended the reading.
struct Read {
  std::vector<Bytes> items;
  ErrorCondition end;
};

Read readAll(Bytes data) {
  ItemReader reader(std::move(data));
  // The end starts as a condition the cases do not expect, so a reading that never gets to the end
  // cannot pass as InputPastEnd.
  Read result{{}, ErrorCondition::IllegalFunctionCall};
  // Every item consumes at least a byte, so this many reads must reach the end.
  for (std::size_t guard = 0; guard < 1000; ++guard) {
    try {
      result.items.push_back(reader.next());
    } catch (const Failure& f) {
      result.end = f.condition();
      if (f.condition() == ErrorCondition::InputPastEnd) return result;
      // A failure other than the end leaves a marker in the item's place and reading goes on,
      // which shows that the reader has moved past the bad item. The marker stands for whatever
      // condition came; StringTooLong itself is checked in a separate test.
      result.items.push_back("<too long>");
    }
  }
  ADD_FAILURE() << "reader never reached the end";
  return result;
}

struct ItemCase {
  const char* name;
  Bytes data;
  std::vector<Bytes> items;
};

class ItemReaderCases : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemReaderCases, GivesTheItemsThenFailsAtTheEnd) {
  const ItemCase& c = GetParam();
  const Read read = readAll(c.data);
  EXPECT_EQ(read.items, c.items);
  EXPECT_EQ(read.end, ErrorCondition::InputPastEnd);
}

// The longest item allowed and one a single byte longer, to test both sides of the limit.
const Bytes k255(255, 'x');
const Bytes k256(256, 'x');

// A quoted item takes one separator with it: in "a",,"b" the first comma belongs to a, and the
// second ends an empty item. Line feeds inside an unquoted item are dropped before its length
// counts, so 200 + 55 letters with three line feeds between them still make 255. Byte \x1a ends
// the data even inside quotes. Some literals are split after \x1a because a hex escape would take
// a following b or c as one more digit.
INSTANTIATE_TEST_SUITE_P(
    Items, ItemReaderCases,
    ::testing::Values(
        ItemCase{"QuotedLines", "\"INITIALIII\"\r\n\"Baud rate\",\"300\"\r\n\x1a",
                 {"INITIALIII", "Baud rate", "300"}},
        ItemCase{"EmptyQuoted", "\"a\",\"\"\r\n\"\"\r\n", {"a", "", ""}},
        ItemCase{"UnquotedLines", "INITIALIII\r\nBaud rate,300\r\n", {"INITIALIII", "Baud rate", "300"}},
        ItemCase{"AllOnOneLine", "\"a\",\"b\",c,d\r\n", {"a", "b", "c", "d"}},
        ItemCase{"CrAndLfInsideQuotes", "\"ATZ\r\nAT\",\"x\"", {"ATZ\r\nAT", "x"}},
        ItemCase{"LfDroppedInUnquoted", "ab\ncd,e", {"abcd", "e"}},
        ItemCase{"LeadingBlanksSkippedTrailingSpacesTrimmed", " \t\n abc  \t x  ,y", {"abc  \t x", "y"}},
        ItemCase{"SpacesKeptInsideQuotes", "\"  a  \"  ,\"b\"", {"  a  ", "b"}},
        ItemCase{"EmptyUnquotedBetweenCommas", "a,,b", {"a", "", "b"}},
        ItemCase{"BareCrEndsUnquotedItem", "a\rb\r\nc", {"a", "b", "c"}},
        ItemCase{"OnlyOneSeparatorConsumedAfterQuote", "\"a\",,\"b\"", {"a", "", "b"}},
        ItemCase{"TextAfterClosingQuoteIsNextItem", "\"a\"bc,d", {"a", "bc", "d"}},
        ItemCase{"EndOfFileByteEndsData", "a\r\n\x1a" "b\r\n", {"a"}},
        ItemCase{"EndOfFileByteInsideQuotes", "\"ab\x1a" "cd\"", {"ab"}},
        ItemCase{"LastItemWithoutLineEnd", "a,b", {"a", "b"}},
        ItemCase{"QuoteNeverClosedTakesTheRest", "\"abc\r\ndef", {"abc\r\ndef"}},
        ItemCase{"UnquotedAtMostLength", k255 + ",y", {k255, "y"}},
        ItemCase{"QuotedAtMostLength", "\"" + k255 + "\"", {k255}},
        ItemCase{"LfsNotCounted", Bytes(200, 'x') + "\n\n\n" + Bytes(55, 'x'), {k255}},
        ItemCase{"TooLongPassedOverUnquoted", k256 + "\r\nnext", {"<too long>", "next"}},
        ItemCase{"TooLongPassedOverQuoted", "\"" + k256 + "\",\"next\"", {"<too long>", "next"}},
        ItemCase{"Empty", "", {}},
        ItemCase{"BlanksOnly", " \t\n\n ", {}},
        ItemCase{"EndOfFileByteOnly", "\x1a", {}},
        ItemCase{"LoneQuote", "\"", {""}},
        ItemCase{"LoneCr", "\r", {""}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ItemReader, TooLongIsReportedAsStringTooLong) {
  ItemReader reader("\"" + k256 + "\"");
  try {
    reader.next();
    FAIL() << "a 256-byte item was accepted";
  } catch (const Failure& f) {
    EXPECT_EQ(f.condition(), ErrorCondition::StringTooLong);
  }
  // The failed read has consumed the whole item, closing quote included, so nothing is left to
  // read.
  EXPECT_TRUE(reader.atEnd());
}

TEST(ItemReader, AtEndOnlyWhenNothingButBlanksRemain) {
  ItemReader reader("a\r\n \n\x1a" "b");
  EXPECT_FALSE(reader.atEnd());
  EXPECT_EQ(reader.next(), "a");
  // The blanks and the \x1a count as nothing, and the b behind the \x1a is not reached.
  EXPECT_TRUE(reader.atEnd());
  EXPECT_THROW(reader.next(), Failure);
  // The end is lasting: a second read past it fails just as the first did.
  EXPECT_THROW(reader.next(), Failure);
}

}  // namespace
}  // namespace corvane
