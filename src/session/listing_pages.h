// A listing shown a page at a time, as the key directory and the dialing directory
// page through their entries with F and B.
#pragma once

namespace corvane {

// `count` pages of `size` items; pages and items are numbered from 1. Paging on from
// the last page comes round to the first, and back from the first to the last.
struct ListingPages {
  int count = 1;
  int size = 1;

  int next(int page) const { return wrapped(page + 1); }
  int previous(int page) const { return wrapped(page - 1); }
  int firstItem(int page) const { return size * (page - 1) + 1; }
  int lastItem(int page) const { return size * page; }
  bool holds(int page, int item) const { return item >= firstItem(page) && item <= lastItem(page); }
  // The screen row of an item when the page's first item stands on `firstRow`.
  int rowOf(int page, int item, int firstRow) const { return firstRow + item - firstItem(page); }

 private:
  int wrapped(int page) const { return ((page - 1) % count + count) % count + 1; }
};

}  // namespace corvane
