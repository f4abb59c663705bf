// Exact decimal arithmetic: no binary floating point in sums or rounding.
#include "value/number.h"

#include <gtest/gtest.h>

namespace rt {
namespace {

// Runs decimal literals through Number's reading, arithmetic, rounding and comparison and checks
// the outcome, mostly as printed text, because == compares by value and would not notice a wrong
// number of decimals. Single facts are asserted directly, while wide sets of inputs sit in tables
// that a loop walks, with each row named in the failure message. Operands are built from text by a
// helper that dereferences the parse result unchecked, so a literal given to it must be readable
// and within 38 digits. Refusals of bad text are therefore tested on parse or read themselves.
Number n(const char* s) {
  return *Number::parse(s);
}

TEST(Number, ParsesAndPrints) {
  EXPECT_EQ(n("123.40").to_string(), "123.40");
  EXPECT_EQ(n(" -0.05 ").to_string(), "-0.05");
  EXPECT_EQ(n("+7").to_string(), "7");
  EXPECT_EQ(n("12345678901234567.89").to_string(), "12345678901234567.89");
  // The blank texts, "-" and "." leave both the whole part and the fraction empty; the others stop
  // the scan before the end of the text, "1.2.3" at its second point.
  for (const char* bad : {"", " ", "1.2.3", "abc", "12a", "-", "."})
    EXPECT_FALSE(Number::parse(bad)) << bad;
}

TEST(Number, SumsExactly) {
  // 0.1 added ten thousand times is exactly 1000 (a double drifts).
  Number total = 0;
  for (int i = 0; i < 10000; ++i) total = *Number::add(total, n("0.10"));
  // The total stands at mantissa 100000, scale 2, and the literal at scale 0, so this holds only
  // because equality ignores scale.
  EXPECT_EQ(total, n("1000"));
  EXPECT_EQ(Number::add(n("99999999999.99"), n("0.01"))->to_string(), "100000000000.00");
  EXPECT_EQ(Number::sub(n("1"), n("1.005"))->to_string(), "-0.005");
  // The scales of a product add up: 15 * -225 = -3375 at scale 1 + 2 = 3.
  EXPECT_EQ(Number::mul(n("1.5"), n("-2.25"))->to_string(), "-3.375");
}

TEST(Number, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(n("2.5").rounded(0).to_string(), "3");
  EXPECT_EQ(n("-2.5").rounded(0).to_string(), "-3");
  EXPECT_EQ(n("2.49").rounded(0).to_string(), "2");
  // Mantissa 1005 divided by 10 gives 100 remainder 5, and twice 5 reaches 10, so the result is
  // 101 at scale 2. A double nearest to 1.005 lies just below it and would give 1.00.
  EXPECT_EQ(n("1.005").rounded(2).to_string(), "1.01");
  // An integer mantissa has no negative zero, so the sign disappears when the value rounds to
  // nothing.
  EXPECT_EQ(n("-0.004").rounded(2).to_string(), "0.00");
}

TEST(Number, ComparesAcrossScales) {
  EXPECT_EQ(n("1.50"), n("1.5"));
  EXPECT_LT(n("-1"), n("0.001"));
  EXPECT_GT(n("10"), n("9.999"));
  // Scales far apart, where lining the two up would overflow 128 bits.
  EXPECT_GT(n("99999999999999999999999999999999999999"),
            n("9999999999999999999999999999999999999.9"));
  EXPECT_LT(n("-99999999999999999999999999999999999999"),
            n("0.00000000000000000000000000000000000001"));
  // The whole parts tie here, so the result comes from the fractions, both zero.
  EXPECT_EQ(n("12345678901234567890"), n("12345678901234567890.000000000000000000"));
  EXPECT_LT(n("-0.5"), n("0.3"));
  EXPECT_LT(n("-1.5"), n("-0.5"));
  // One scale, and zero against any scale.
  EXPECT_LT(n("-2.50"), n("-2.49"));
  EXPECT_GT(n("0"), n("-0.01"));
  EXPECT_LT(n("0"), n("0.000001"));
  EXPECT_EQ(n("0.00"), n("0"));
}

TEST(Number, IntegerDigits) {
  // 18446744073709551616 is 2^64, the first mantissa that needs the 128-bit division. The row
  // after it has the same mantissa at scale 1, hence 19 digits instead of 20.
  const std::pair<const char*, int> cases[] = {
      {"0", 0},
      {"0.99", 0},
      {"1", 1},
      {"9.99", 1},
      {"10", 2},
      {"-12345.67", 5},
      {"18446744073709551616", 20},
      {"1844674407370955161.6", 19},
      {"12345678901234567890.123456789012345678", 20},
      {"0.00000000000000000000000000000000000001", 0},
      {"99999999999999999999999999999999999999", 38},
      {"-99999999999999999999999999999999999999", 38},
  };
  for (auto [text, digits] : cases) EXPECT_EQ(n(text).integer_digits(), digits) << text;
}

TEST(Number, DigitsEitherSideOfSixtyFourBits) {
  // The first two values straddle the point where udigits starts taking digits by 128-bit
  // division: 2^64 - 1 stays in the 64-bit loop, and 2^64 takes one wide step first.
  for (const char* s : {"18446744073709551615", "18446744073709551616", "18446744073709551617.5",
                        "99999999999999999999999999999999999999", "-18446744073709551616", "10"})
    EXPECT_EQ(n(s).to_string(), s);
}

// One row of the arithmetic table. The expected text is matched character for character, so its
// trailing zeros state the scale the result must have.
struct ArithCase {
  const char* a;
  char op;
  const char* b;
  const char* expected;  // nullptr: overflow (or division by zero)
};

// Division is the default branch, so a row with a mistyped operator would be divided, not
// rejected.
std::optional<Number> apply(const ArithCase& c) {
  Number a = n(c.a), b = n(c.b);
  switch (c.op) {
    case '+':
      return Number::add(a, b);
    case '-':
      return Number::sub(a, b);
    case '*':
      return Number::mul(a, b);
    default:
      return Number::div(a, b);
  }
}

// Exact where the result fits 38 digits, rounded to 38 significant digits
// (halves away from zero) where it does not, overflow only when the whole
// part has more than 38 digits.
TEST(Number, ArithmeticIsExactOrRoundedToThirtyEightDigits) {
  const char* max = "99999999999999999999999999999999999999";  // 38 nines
  // The first nonzero digit of a quotient decides how many decimals fit: 10 / 3 starts at the
  // units and keeps 37, while 1 / 3 starts at the tenths and keeps 38. Likewise 1 + 10^-38 would
  // need 39 digits, so it loses its last decimal and prints 37 zeros.
  const ArithCase cases[] = {
      // A quotient keeps the operands' decimals and as many more as it needs.
      {"1", '/', "0.3333333333333333", "3.00000000000000030000000000000003"},
      {"723845558418301.0664", '/', "787781731854.2641", "918.84024362246708744515479727981091979"},
      {"8850895021.8366322018427969168765181910", '-', "18805521693",
       "-9954626671.1633677981572030831234818090"},
      {"18805521693", '-', "8850895021.8366322018427969168765181910",
       "9954626671.1633677981572030831234818090"},
      {"1", '+', "0.00000000000000000000000000000000000001",
       "1.0000000000000000000000000000000000000"},
      {"0.5", '*', "0.00000000000000000000000000000000000001",
       "0.00000000000000000000000000000000000001"},
      {"12345678901234567890.123456789", '*', "12345678901234567890.123456789",
       nullptr},  // 39 whole digits
      {"1234567890123456789.0123456789", '*', "12345678901234567890.123456789",
       "15241578753238836750495351562536198788"},
      {"-1234567890123456789.0123456789", '*', "12345678901234567890.123456789",
       "-15241578753238836750495351562536198788"},
      {"1", '/', "3", "0.33333333333333333333333333333333333333"},
      {"-2", '/', "3", "-0.66666666666666666666666666666666666667"},
      {"10", '/', "3", "3.3333333333333333333333333333333333333"},
      {max, '/', "0.1", nullptr},
      {max, '/', "1", max},
      {max, '/', "-1", "-99999999999999999999999999999999999999"},
      {"1", '/', max, "0.00000000000000000000000000000000000001"},
      {"0.00000000000000000000000000000000000001", '/', "3",
       "0.00000000000000000000000000000000000000"},
      {"0.00000000000000000000000000000000000002", '/', "4",
       "0.00000000000000000000000000000000000001"},
      {"0", '/', "7.25", "0.00"},
      {max, '+', "1", nullptr},
      {max, '+', "0.5", nullptr},  // rounds to 10^38: 39 whole digits
      {max, '+', "0.4", max},
      {max, '-', "-1", nullptr},
      {max, '*', "10", nullptr},
      {max, '*', "-10", nullptr},
      {"-99999999999999999999999999999999999999", '-', "1", nullptr},
      {"10000000000000000000", '*', "10000000000000000000", nullptr},
      {"1000000000000000000", '*', "10000000000000000000",
       "10000000000000000000000000000000000000"},
      {"1", '/', "0", nullptr},
  };
  for (const ArithCase& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.op + " " + c.b);
    auto r = apply(c);
    if (!c.expected) {
      // The message is evaluated only when the check fails, that is, when r does hold a number.
      EXPECT_FALSE(r) << r->to_string();
      continue;
    }
    // Ends the whole test on an unexpected overflow, since the next line dereferences r.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->to_string(), c.expected);
  }
}

TEST(Number, RescalingThatDoesNotFitIsRefused) {
  Number big = n("12386278155922160070066835710516362897");
  // The value already has 38 digits, so even one more decimal would not fit.
  EXPECT_FALSE(big.rescaled_up(4));
  // Refused by the scale limit before a power of ten is looked up; the value itself is not the
  // obstacle.
  EXPECT_FALSE(n("1").rescaled_up(39));
  EXPECT_EQ(n("1.5").rescaled_up(3)->to_string(), "1.500");
  // All 38 digits are in use, but the scale is already 1, so nothing is multiplied and the number
  // comes back unchanged.
  EXPECT_EQ(n("1234567890123456789012345678901234567.8").rescaled_up(1)->to_string(),
            "1234567890123456789012345678901234567.8");
}

// Typed text is read digit for digit: what is rounded off is said.
TEST(Number, ReadsEveryDigitTyped) {
  using O = NumberReading::Outcome;
  // A row gives the text, the decimals asked for and the expected reading. Only the first dropped
  // digit decides the rounding: 3.00004999... at scale 4 drops a 4 first and stays 3.0000, yet
  // counts as rounded because nonzero digits were lost. With 37 whole digits there is room for one
  // decimal, so ...289.75 becomes ...289.8 although four were asked for.
  struct Case {
    const char* text;
    int scale;
    O outcome;
    const char* value;
    bool rounded;
  } const cases[] = {
      {"4.0000000000000000000000000000006", 0, O::Ok, "4", true},
      {"4.0000000000000000000000000000000", 0, O::Ok, "4", false},
      {"4.0000000000000000000000000000006", 38, O::Ok, "4.0000000000000000000000000000006", false},
      {"3.12345", 4, O::Ok, "3.1235", true},
      {"-3.12345", 4, O::Ok, "-3.1235", true},
      {"3.1234", 4, O::Ok, "3.1234", false},
      {"3.00004999999999999999999999999999999999999", 4, O::Ok, "3.0000", true},
      {"0.000000000000000000000000000000000000005", 38, O::Ok,
       "0.00000000000000000000000000000000000001", true},
      {"123.40", 38, O::Ok, "123.40", false},
      {"007", 0, O::Ok, "7", false},
      {"1.", 0, O::Ok, "1", false},
      {".5", 0, O::Ok, "1", true},
      {"12386278155922160070066835710516362897", 4, O::Ok, "12386278155922160070066835710516362897",
       false},
      {"1238627815592216007006683571051636289.75", 4, O::Ok,
       "1238627815592216007006683571051636289.8", true},
      {"99999999999999999999999999999999999999.5", 4, O::TooLong, nullptr, false},
      {"123862781559221600700668357105163628970", 4, O::TooLong, nullptr, false},
      {"00000000000000000000000000000000000000000001", 0, O::Ok, "1", false},
      {"", 0, O::NoNumber, nullptr, false},
      {"-", 0, O::NoNumber, nullptr, false},
      {".", 0, O::NoNumber, nullptr, false},
      {"1e5", 0, O::NoNumber, nullptr, false},
      {"1 2", 0, O::NoNumber, nullptr, false},
      {"--1", 0, O::NoNumber, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at scale " + std::to_string(c.scale));
    NumberReading r = Number::read(c.text, c.scale);
    EXPECT_EQ(r.outcome, c.outcome);
    // Rows that fail to read have a null expected value, which must not reach the string
    // comparison below.
    if (c.outcome != O::Ok) continue;
    EXPECT_EQ(r.value.to_string(), c.value);
    EXPECT_EQ(r.rounded, c.rounded);
  }
}

TEST(Number, OverflowAndDivision) {
  Number big = n("99999999999999999999999999999999999999");  // 38 digits
  EXPECT_FALSE(Number::add(big, n("1")));
  EXPECT_FALSE(Number::mul(big, n("10")));
  EXPECT_FALSE(Number::div(n("1"), n("0")));
  // The quotient ends after two digits and is padded with zeros to 38; they are then stripped down
  // to the operands' scale or the last nonzero decimal, leaving 2.5.
  EXPECT_EQ(Number::div(n("10"), n("4"))->to_string(), "2.5");
  EXPECT_EQ(Number::div(n("1"), n("3"))->rounded(4).to_string(), "0.3333");
}

}  // namespace
}  // namespace rt
