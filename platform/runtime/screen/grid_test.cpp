// The cell grid: writes cut at its edges, and a read outside it stopped by
// its assert, which the tests' builds keep on.
#include "screen/grid.h"

#include <gtest/gtest.h>

namespace rt {
namespace {

TEST(GridTest, WritesOutsideTheGridAreCutOff) {
  Grid g(3, 5);
  g.put(1, 4, "abc");
  g.put(2, -1, "xyz", Attr::Reverse);
  g.set(0, 1, Cell{'q'});
  g.set(4, 1, Cell{'q'});
  g.set(1, 6, Cell{'q'});
  Grid small(2, 2);
  small.put(1, 1, "12");
  small.put(2, 1, "34");
  g.paste(small, 3, 5);
  EXPECT_EQ(g.text(1), "   ab");
  EXPECT_EQ(g.text(2), "z    ");
  EXPECT_TRUE(g.at(2, 1).reverse);
  EXPECT_FALSE(g.at(2, 2).reverse);
  EXPECT_EQ(g.text(3), "    1");
  EXPECT_EQ(g.text(4), "") << "a line outside the grid has no text";
}

// Reading a cell is the one access that has no cell to give outside the
// grid: it is a fault of the caller, stopped where it happens.
TEST(GridTest, ACellReadOutsideTheGridIsStoppedByItsAssert) {
#ifdef NDEBUG
  FAIL() << "this build has asserts off (NDEBUG): the tests' builds keep them on "
            "(DUNMARIS_ASSERTS)";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Grid g(24, 80);
  const struct { int line, col; } outside[] = {{0, 1}, {1, 0}, {25, 1}, {1, 81}, {-1, -1}};
  for (const auto& p : outside)
    EXPECT_DEATH((void)g.at(p.line, p.col), "line >= 1 && line <= lines_")
        << p.line << "," << p.col;
  EXPECT_EQ(g.at(24, 80).ch, ' ');
#endif
}

}  // namespace
}  // namespace rt
