// The demo month (November 2026 of Lakeshore Petroleum Company) through the
// program's own selects: a run for the four blend codes, and which
// deliveries each part of the outputs then holds. The blends of the month
// pass; a delivery bought blended at the terminal, plain diesel, a carrier
// without a federal id on the sales side and October's blend do not.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bdsched/bdsched_fixture.h"
#include "schema/schema.h"

namespace bdsched::testing {
namespace {

class DemoMonth : public BdschedTest {
 protected:
  DemoMonth() : BdschedTest(/*company_rows=*/false) {
    EXPECT_EQ(schema::load_demo(), 0) << rt::sqlca.sqlerrm;
  }
};

std::vector<std::string> fields_of(const std::string& record) {
  std::vector<std::string> f(1);
  for (char c : record) {
    if (c == '*')
      f.emplace_back();
    else
      f.back() += c;
  }
  return f;
}

TEST_P(DemoMonth, EachPartHoldsTheBlendsOfTheMonth) {
  Outputs out = run({"state.txt", "11/01/2026", "11/30/2026", "b05", "b20", "d05", "d20"});
  ASSERT_TRUE(out.handed_over);
  EXPECT_EQ(out.rows, 10) << "two balance lines for each of five wholesale blends";

  const std::string company = "Lakeshore Petroleum Company";
  std::set<std::string> wholesale, retail, sales;
  std::vector<std::string> records = lines_of(db.dir() + "/state.txt");
  ASSERT_EQ(records.size(), 10u + 2u + 5u);
  for (size_t i = 0; i < records.size(); ++i) {
    std::vector<std::string> f = fields_of(records[i]);
    ASSERT_EQ(f.size(), 35u) << records[i];
    const std::string& document = f[14];
    if (long(i) < out.rows)
      wholesale.insert(document);
    else if (f[10] == company)
      retail.insert(document);
    else
      sales.insert(document);
    EXPECT_TRUE(f[10] == company || f[10] == company + " BULK STORAGE") << records[i];
    EXPECT_EQ(f[19], "Grand Rapids") << "the company's city, from its zip code";
    EXPECT_EQ(f[20], "MI");
  }
  EXPECT_EQ(wholesale, (std::set<std::string>{"310001", "310002", "310003", "310004", "310005"}));
  EXPECT_EQ(retail, (std::set<std::string>{"310008"}));
  EXPECT_EQ(sales, (std::set<std::string>{"310001", "310002", "310004", "310005", "310008"}));

  // The store delivery 310008 has no customer: the printed schedule names it
  // a retail sale.
  int retail_sales = 0;
  for (const std::string& line : out.printed)
    if (line.find("Retail Sale") != std::string::npos) {
      ++retail_sales;
      EXPECT_NE(line.find("310008"), std::string::npos) << line;
    }
  EXPECT_EQ(retail_sales, 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, DemoMonth, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
}  // namespace bdsched::testing
