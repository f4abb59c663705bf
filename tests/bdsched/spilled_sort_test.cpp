// The sort in bounded memory, against std::sort: in memory alone, over a few
// runs in its temporary file, and over more runs than one merge takes.
#include "bdsched/spilled_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace bdsched {
namespace {

TEST(SpilledSort, GivesTheEntriesInOrderWhateverTheirNumber) {
  struct Case {
    size_t chunk;
    size_t entries;
  };
  // One chunk; a few runs; a run count that is a chunk's size exactly; more
  // runs than one merge takes (64), merged in groups first.
  for (const Case& c : {Case{1000, 500}, Case{100, 950}, Case{100, 1000}, Case{7, 5000}}) {
    SCOPED_TRACE(std::to_string(c.entries) + " entries, " + std::to_string(c.chunk) +
                 " to a chunk");
    std::mt19937_64 rnd(c.entries);
    std::vector<SpilledSort::Entry> all;
    SpilledSort s(c.chunk);
    for (size_t i = 0; i < c.entries; ++i) {
      // Few different keys: many equal ones, told apart by the next number.
      SpilledSort::Entry e{rnd() % 97, rnd() % 5, i};
      all.push_back(e);
      s.add(e);
    }
    EXPECT_EQ(s.size(), (long long)c.entries);
    std::sort(all.begin(), all.end());
    std::vector<SpilledSort::Entry> got;
    for (SpilledSort::Entry e; s.next(e);) got.push_back(e);
    EXPECT_TRUE(got == all);
    SpilledSort::Entry e;
    EXPECT_FALSE(s.next(e)) << "read twice";
  }
  SpilledSort none;
  SpilledSort::Entry e;
  EXPECT_FALSE(none.next(e));
}

}  // namespace
}  // namespace bdsched
