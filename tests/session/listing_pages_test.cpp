/*
 * Tests the page arithmetic of a listing, given its number of pages and the items on each. Pages
 * and items both count from 1.
 */
#include "session/listing_pages.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ListingPages, PagingComesRoundAtBothEnds) {
  const ListingPages keys{4, 10};
  EXPECT_EQ(keys.next(1), 2);
  EXPECT_EQ(keys.next(4), 1);
  EXPECT_EQ(keys.previous(1), 4);
  EXPECT_EQ(keys.previous(keys.next(1)), 1);
  int page = 3;
  // Four steps through four pages, 3 to 4, 1, 2 and 3, end where they began.
  for (int i = 0; i < 4; ++i) page = keys.next(page);
  EXPECT_EQ(page, 3);
  const ListingPages single{1, 60};
  EXPECT_EQ(single.next(1), 1);
  EXPECT_EQ(single.previous(1), 1);
}

TEST(ListingPages, EachPageHoldsItsItemsOnItsRows) {
  const ListingPages keys{4, 10};
  // Two pages of 10 come first, so page 3 runs from 21 to 30.
  EXPECT_EQ(keys.firstItem(3), 21);
  EXPECT_EQ(keys.lastItem(3), 30);

  const ListingPages entries{4, 15};
  EXPECT_FALSE(entries.holds(2, 3));
  EXPECT_FALSE(entries.holds(2, 15));
  EXPECT_TRUE(entries.holds(2, 16));
  EXPECT_TRUE(entries.holds(2, 30));
  EXPECT_FALSE(entries.holds(2, 31));
  EXPECT_EQ(entries.rowOf(2, 16, 5), 5);
  EXPECT_EQ(entries.rowOf(2, 30, 5), 19);
  // Page 4 starts at item 46, so item 60 is 14 rows below row 5.
  EXPECT_EQ(entries.rowOf(4, 60, 5), 19);
}

}  // namespace
}  // namespace corvane
