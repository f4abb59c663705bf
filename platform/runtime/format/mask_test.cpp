// Every mask the programs use, as one table of cases.
#include "format/mask.h"

#include <gtest/gtest.h>

namespace rt {
namespace {

struct Case {
  const char* mask;
  const char* value;  // nullptr: NULL
  const char* expected;
};

Numeric num(const char* v) {
  return v ? Numeric(*Number::parse(v)) : Numeric();
}

const Case kNumberCases[] = {
    // Net and Gross gallons on the printed schedule.
    {"---,--#", "12345", " 12,345"},
    {"---,--#", "99999.49", " 99,999"},
    {"---,--#", "99999.5", "*******"},  // rounds to 100,000: no room
    {"---,--#", "100000", "*******"},
    {"---,--#", "-12345", "-12,345"},
    {"---,--#", "-123", "   -123"},
    {"---,--#", "-5", "     -5"},
    {"---,--#", "1234.5", "  1,235"},  // halves away from zero
    {"---,--#", "-1234.5", " -1,235"},
    {"---,--#", "999", "    999"},
    {"---,--#", "0", "       "},
    {"---,--#", "-0.4", "       "},  // rounds to zero: no sign
    {"---,--#", nullptr, "       "},
    // Totals.
    {"###,###", "999999", "999,999"},
    {"###,###", "1000000", "*******"},
    {"###,###", "1234", "  1,234"},
    {"###,###", "12", "     12"},
    {"###,###", nullptr, "       "},
    // State file numbers.
    {"<<<<<<<<<", "123456", "123456"},
    {"<<<<<<<<<", "0", ""},
    {"<<<<<<<<<", "7.5", "8"},
    {"<<<<<<<<<", "999999999", "999999999"},
    {"<<<<<<<<<", "1000000000", "*********"},
    {"<<<<<<<<<", nullptr, "         "},
    {"-<<<<<<<<", "-8000", "-8000"},
    {"-<<<<<<<<", "-0.5", "-1"},
    {"-<<<<<<<<", "-99999999", "-99999999"},
    {"-<<<<<<<<", "-100000000", "*********"},
    {"&<<<<<<<<", "0", "0"},
    {"&<<<<<<<<", "1234", "1234"},
    {"&<<<<<<<<", "0.4", "0"},
    {"&<<<<<<<<", "0.5", "1"},
    {"&<<<<<<<<", "85847966", "85847966"},  // as "<<<<<<<<<": no leading zero
    {"&<<<<<<<<", "10000000", "10000000"},
    {"&<<<<<<<<", "123456789", "123456789"},
    {"&<<<<<<<<", "1000000000", "*********"},
    {"&<<<<<<<<", nullptr, "         "},
    // Date stamp parts and the page number.
    {"<<<<", "2026", "2026"},
    {"&<", "5", "05"},
    {"&<", "12", "12"},
    {"Page <<<<", "1", "Page 1"},
    {"Page <<<<", "1234", "Page 1234"},
    {"Page <<<<", "12345", "*********"},
    // Decimals and zero fill in general.
    {"&&&", "5", "005"},
    {"##&.&&", "0.5", "  0.50"},
    {"##&.&&", "0", "  0.00"},  // fewer digits than decimals
    {"##&.&&", "0.05", "  0.05"},
    {"###.##", "0.004", "   .00"},
    {"###.##", "-0.05", "   .05"},
    {"---.--", "-0.05", "  -.05"},
    // Values of many digits: asterisks, never a wrapped-around number.
    {"---,--#", "12386278155922160070066835710516362897", "*******"},
    {"###.##", "99999999999999999999999999999999999999", "******"},
    {"###.##", "0.00000000000000000000000000000000000001", "   .00"},
    {"<<<<<<<<<", "-12386278155922160070066835710516362897", "*********"},
    {"###.##", "-1.005", "  1.01"},  // no sign position: the digits only
    {"#.--", "-1.25", "1.25"},       // "-" after the point is a digit, no sign position
    {"-#.--", "-1.25", "-1.25"},
    // A mask longer than most: fifty places, and a literal text around them.
    {"##################################################", "-1234567.5",
     "                                           1234568"},
    {"Gallons: ---,---,---,---,---,---,---,---,---,---,--#.&&", "-1234567.5",
     "Gallons:                                  -1,234,567.50"},
};

TEST(Mask, NumericCases) {
  for (const Case& c : kNumberCases)
    EXPECT_EQ(format(num(c.value), c.mask), c.expected)
        << "mask \"" << c.mask << "\" value " << (c.value ? c.value : "NULL");
}

TEST(Mask, FormatsTypedVariables) {
  Decimal<13, 2> gallons;
  EXPECT_EQ(format(gallons, "---,--#"), "       ");
  gallons = Numeric(*Number::parse("-4200.50"));
  EXPECT_EQ(format(gallons, "---,--#"), " -4,201");
  Integer invoice = 90125;
  EXPECT_EQ(format(invoice, "<<<<<<<<<"), "90125");
  SmallInt page = 2;
  EXPECT_EQ(format(page, "Page <<<<"), "Page 2");
}

struct DateCase {
  const char* mask;
  int y, m, d;  // y == 0: NULL
  const char* expected;
};

const DateCase kDateCases[] = {
    {"MM/YYYY", 2026, 3, 31, "03/2026"},       {"MM/DD/YYYY", 2026, 3, 9, "03/09/2026"},
    {"mm/dd/yyyy", 2026, 12, 1, "12/01/2026"}, {"mmddyyyy", 2026, 3, 31, "03312026"},
    {"mmddyyyy", 0, 0, 0, "        "},         {"MM/DD/YYYY", 0, 0, 0, "          "},
    {"Due dd.mm.", 2026, 7, 4, "Due 04.07."},
};

TEST(Mask, DateCases) {
  for (const DateCase& c : kDateCases) {
    Date d;
    if (c.y) d = Date::mdy(c.m, c.d, c.y);
    EXPECT_EQ(format(d, c.mask), c.expected) << c.mask;
  }
}

}  // namespace
}  // namespace rt
