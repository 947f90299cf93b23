/*
 * Checks the store of rows by a round trip: rows go in as packed codes and come back as cells,
 * together with the count of cells kept. Rows are addressed by a running number that counts from
 * the first row ever added, so first() moves up as old rows go while end() counts all rows added.
 * The tests cover contents, the dropping of old rows at several limits and the memory held at the
 * default limit.
 */
#include "session/scrollback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// One cell a byte, all in one colour. The cast keeps bytes above 0x7F as 128 to 255 where char is
// signed.
std::vector<Cell> cellsOf(const std::string& text, Colour colour = {}) {
  std::vector<Cell> row;
  for (char c : text) row.push_back(Cell{static_cast<std::uint8_t>(c), colour});
  return row;
}

// Packs the cells the way the screen does, since add() takes codes while row() gives back cells.
std::vector<Screen::Code> codesOf(const std::vector<Cell>& cells) {
  std::vector<Screen::Code> codes;
  for (const Cell& cell : cells) codes.push_back(Screen::codeOf(cell));
  return codes;
}

std::vector<Cell> operator+(std::vector<Cell> a, const std::vector<Cell>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What comes back is what went in, with blanks past the row's width; the count kept
// leaves out the trailing blanks that show nothing.
TEST(Scrollback, GivesBackTheRowsItKept) {
  struct Case {
    const char* name;
    std::vector<Cell> row;
    int kept;
  };
  // Kept counts up to the last cell that shows something: an x, three blanks on a coloured
  // background and two plain blanks give 1 + 3 = 4. The row of all sorts of bytes passes its
  // length, 12, because it starts with a NUL that would otherwise end the string.
  const Case cases[] = {
      {"empty", {}, 0},
      {"blank", cellsOf(std::string(80, ' ')), 0},
      {"text and trailing blanks", cellsOf("hello" + std::string(75, ' ')), 5},
      {"colours", cellsOf("ab", Colour{2, 5}) + cellsOf("cd", Colour{23, 0}) + cellsOf("e", Colour{15, 7}), 5},
      {"blanks on a colour are kept", cellsOf("x") + cellsOf("   ", Colour{7, 1}) + cellsOf("  "), 4},
      {"every byte", cellsOf(std::string("\x00\x01\x0a\x0d\x1b\x7f\xb3\xfe\xff\xff z", 12)), 12},
      {"full row, a colour a cell",
       [] {
         std::vector<Cell> row;
         for (int c = 0; c < 80; ++c) row.push_back(Cell{static_cast<std::uint8_t>('A' + c % 26), Colour{c % 32, c % 8}});
         return row;
       }(),
       80},
      {"forty columns", cellsOf(std::string(39, '-') + "|"), 40},
      {"characters CP437 lacks",
       cellsOf("1") + std::vector<Cell>{Cell{'?', Colour{}, u'\u20ac'}, Cell{'?', Colour{14, 1}, u'\uffff'}} + cellsOf("2"),
       4},
  };
  Scrollback store;
  for (const Case& c : cases) store.add(codesOf(c.row));
  // Has to stop the test on failure, as the loop below pairs stored rows with cases by position.
  ASSERT_EQ(store.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Scrollback::Row row;
    EXPECT_EQ(store.row(store.first() + i, row), cases[i].kept) << cases[i].name;
    for (std::size_t c = 0; c < row.size(); ++c) {
      // Cells past the kept count must come back as default cells, even where the case itself had
      // blanks there.
      const Cell want = c < cases[i].row.size() && static_cast<int>(c) < cases[i].kept ? cases[i].row[c] : Cell{};
      ASSERT_EQ(row[c], want) << cases[i].name << ", column " << c + 1;
    }
  }
}

// Past its limit the oldest rows go, across the blocks the rows are kept in; the
// numbers of the rows kept stay theirs.
TEST(Scrollback, KeepsTheNewestRowsUpToItsLimit) {
  for (std::size_t limit : {std::size_t{1}, std::size_t{255}, std::size_t{256}, std::size_t{1000}}) {
    Scrollback store(limit);
    // 785 rows in all. With limit 255 the rows 530 to 784 remain; with limit 1000 nothing is
    // dropped and first() stays 0.
    const std::uint64_t total = 3 * 256 + 17;
    for (std::uint64_t n = 0; n < total; ++n) store.add(codesOf(cellsOf("row " + std::to_string(n))));
    EXPECT_EQ(store.end(), total);
    EXPECT_EQ(store.size(), std::min<std::size_t>(limit, total)) << limit;
    Scrollback::Row row;
    // Looks at the oldest, a middle and the newest row. Each text carries its own number, so a row
    // that slipped to another number would show.
    for (std::uint64_t n : {store.first(), store.first() + store.size() / 2, store.end() - 1}) {
      const std::string want = "row " + std::to_string(n);
      ASSERT_EQ(store.row(n, row), static_cast<int>(want.size())) << limit << ": row " << n;
      EXPECT_EQ(row[want.size() - 1].ch, static_cast<std::uint8_t>(want.back())) << limit << ": row " << n;
    }
    // Row numbers are unsigned: with nothing dropped, first() - 1 would wrap round to a huge
    // number instead of naming a dropped row.
    if (store.first() > 0) {
      EXPECT_EQ(store.row(store.first() - 1, row), 0) << "a row gone";
    }
    EXPECT_EQ(store.row(store.end(), row), 0) << "a row not yet there";
  }
  // A limit of 0 is allowed and keeps nothing.
  Scrollback none(0);
  none.add(codesOf(cellsOf("text")));
  EXPECT_EQ(none.size(), 0u);
}

// 10,000 full rows in at most 3 MB, of one colour, with a colour every few cells or
// with a colour every cell.
TEST(Scrollback, TenThousandFullRowsTakeAtMostThreeMegabytes) {
  // Cells a colour: 80 gives one colour for the whole row, 8 gives ten runs, and 1 changes the
  // colour at every cell, so that runs of equal colour save nothing.
  for (int cellsPerColour : {80, 8, 1}) {
    Scrollback store;
    // 2,000 rows more than the store keeps, so the size is measured after old rows have been
    // dropped.
    for (int n = 0; n < 12'000; ++n) {
      std::vector<Cell> row;
      for (int c = 0; c < 80; ++c)
        row.push_back(Cell{static_cast<std::uint8_t>('a' + (n + c) % 26), Colour{(c / cellsPerColour) % 16, n % 8}});
      store.add(codesOf(row));
    }
    EXPECT_EQ(store.size(), 10'000u);
    // 3 MB over 10,000 rows leaves about 314 bytes a row, a little under 4 a cell, with whatever
    // the store needs besides included.
    EXPECT_LE(store.heldBytes(), 3u * 1024 * 1024) << cellsPerColour << " cells a colour";
  }
}

}  // namespace
}  // namespace corvane
