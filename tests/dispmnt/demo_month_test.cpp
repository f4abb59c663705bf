// The demo month's pumps through the program's own query: Find without
// criteria, then Next to the end, shows the dozen pumps of the Holland and
// Cadillac stores in the order of their keys, each with its descriptions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pump_fixture.h"

namespace dispmnt::testing {
namespace {

class DemoMonthPumps : public PumpTest {
 protected:
  DemoMonthPumps() : PumpTest(/*demo=*/true) {}
};

TEST_P(DemoMonthPumps, FindWithoutCriteriaBrowsesTheDozenPumpsInOrder) {
  std::vector<std::string> keys;
  auto note = [&] {
    vt.check([&] {
      keys.push_back(key_of(mv_rs_pump));
      EXPECT_NE(shown("prft_name"), "") << key_of(mv_rs_pump) << ": the store's name";
      EXPECT_NE(shown("prod_desc"), "") << key_of(mv_rs_pump) << ": the product's description";
    });
  };
  play("f Escape");
  note();
  for (int i = 0; i < 11; ++i) {
    play("n");
    note();
  }
  play("n");
  vt.check([&] { EXPECT_EQ(error_line(), "No more rows in that direction"); });
  play("e");
  pump_maint();
  EXPECT_EQ(vt.keys_left(), 0);
  EXPECT_EQ(keys, (std::vector<std::string>{"2/1", "2/2", "2/3", "2/4", "2/5", "2/6", "2/7", "3/1",
                                            "3/2", "3/3", "3/4", "3/5"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, DemoMonthPumps, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
}  // namespace dispmnt::testing
