// Exact decimal arithmetic: no binary floating point in sums or rounding.
#include "value/number.h"

#include <gtest/gtest.h>

namespace rt {
namespace {

Number n(const char* s) {
  return *Number::parse(s);
}

TEST(Number, ParsesAndPrints) {
  EXPECT_EQ(n("123.40").to_string(), "123.40");
  EXPECT_EQ(n(" -0.05 ").to_string(), "-0.05");
  EXPECT_EQ(n("+7").to_string(), "7");
  EXPECT_EQ(n("12345678901234567.89").to_string(), "12345678901234567.89");
  for (const char* bad : {"", " ", "1.2.3", "abc", "12a", "-", "."})
    EXPECT_FALSE(Number::parse(bad)) << bad;
}

TEST(Number, SumsExactly) {
  // 0.1 added ten thousand times is exactly 1000 (a double drifts).
  Number total = 0;
  for (int i = 0; i < 10000; ++i) total = *Number::add(total, n("0.10"));
  EXPECT_EQ(total, n("1000"));
  EXPECT_EQ(Number::add(n("99999999999.99"), n("0.01"))->to_string(), "100000000000.00");
  EXPECT_EQ(Number::sub(n("1"), n("1.005"))->to_string(), "-0.005");
  EXPECT_EQ(Number::mul(n("1.5"), n("-2.25"))->to_string(), "-3.375");
}

TEST(Number, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(n("2.5").rounded(0).to_string(), "3");
  EXPECT_EQ(n("-2.5").rounded(0).to_string(), "-3");
  EXPECT_EQ(n("2.49").rounded(0).to_string(), "2");
  EXPECT_EQ(n("1.005").rounded(2).to_string(), "1.01");
  EXPECT_EQ(n("-0.004").rounded(2).to_string(), "0.00");
}

TEST(Number, ComparesAcrossScales) {
  EXPECT_EQ(n("1.50"), n("1.5"));
  EXPECT_LT(n("-1"), n("0.001"));
  EXPECT_GT(n("10"), n("9.999"));
}

TEST(Number, OverflowAndDivision) {
  Number big = n("99999999999999999999999999999999999999");  // 38 digits
  EXPECT_FALSE(Number::add(big, n("1")));
  EXPECT_FALSE(Number::mul(big, n("10")));
  EXPECT_FALSE(Number::div(n("1"), n("0")));
  EXPECT_EQ(Number::div(n("10"), n("4"))->to_string(), "2.5");
  EXPECT_EQ(Number::div(n("1"), n("3"))->rounded(4).to_string(), "0.3333");
}

}  // namespace
}  // namespace rt
