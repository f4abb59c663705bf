// The database's types as program variables: NULL rules, cutting, overflow.
#include "value/value.h"

#include <gtest/gtest.h>

#include "value/record.h"

namespace rt {
namespace {

TEST(Value, InitialValues) {
  Char<5> c;
  SmallInt s;
  Integer i;
  Decimal<13, 2> d;
  Date dt;
  EXPECT_TRUE(c.is_null());
  EXPECT_TRUE(d.is_null());
  EXPECT_TRUE(dt.is_null());
  // These two are ASSERTs because get() below would end the program on a NULL.
  ASSERT_FALSE(s.is_null());
  ASSERT_FALSE(i.is_null());
  EXPECT_EQ(s.get(), 0);
  EXPECT_EQ(i.get(), 0);
}

TEST(Value, CharIsCutAndPadded) {
  Char<5> c = "ABCDEFG";
  EXPECT_EQ(c.str(), "ABCDE");
  c = "AB";
  EXPECT_EQ(c.str(), "AB   ");
  EXPECT_EQ(c.clipped(), "AB");
  // Positions count from 1 and include the padding, so 2 to 4 of "AB   " is the B and two blanks.
  EXPECT_EQ(c.sub(2, 4), "B  ");
  Char<2> shorter;
  // The two lengths are different classes, so this goes through the assignment from a Value and is
  // cut by convert().
  shorter = c;
  EXPECT_EQ(shorter.str(), "AB");
  Char<1> flag;
  flag = Char<2>("YN");  // a wider field hands over only what fits
  EXPECT_EQ(flag.str(), "Y");
  Char<11> fein = "38-1234567";
  // The ten characters are padded to eleven, so the second part is "1234567" and one blank;
  // skipping position 3 drops the dash.
  EXPECT_EQ(fein.sub(1, 2) + fein.sub(4, 11), "381234567 ");
}

TEST(Value, ComparisonWithNullIsFalse) {
  Char<5> c;
  SmallInt s = 3;
  Decimal<13, 2> d;
  EXPECT_FALSE(c == "Y");
  EXPECT_FALSE(c != "Y");
  EXPECT_FALSE(d < 0);
  EXPECT_FALSE(d >= 0);
  // Even a variable compared with itself is not equal while it is NULL.
  EXPECT_FALSE(d == d);
  EXPECT_TRUE(s == 3);
  EXPECT_TRUE(s != 4);
  // One NULL side is enough, whichever operand it is.
  EXPECT_FALSE(s == d);
}

TEST(Value, CharComparesIgnoringTrailingBlanks) {
  Char<5> a = "DYED";
  Char<16> b = "DYED";
  EXPECT_TRUE(a == "DYED");
  // The literal is longer than the variable, but it is not cut to five characters: both sides lose
  // their trailing blanks before they are compared.
  EXPECT_TRUE(a == "DYED   ");
  EXPECT_TRUE(a == b);
  // Ignoring blanks does not make a prefix match: the extra D still counts.
  EXPECT_FALSE(a == "DYE");
  EXPECT_TRUE(a != "CLEAR");
}

TEST(Value, ArithmeticWithNullGivesNull) {
  // Only `total` is given a value; `gallons` keeps its initial NULL and makes the whole sum NULL.
  Decimal<13, 2> total = 0, gallons;
  total = total + gallons;
  EXPECT_TRUE(total.is_null());
  SmallInt p1 = 33, p2 = 33, p3 = 33;
  // The sum is a Numeric of 99, not a SMALLINT, so intermediate results are not held to the range
  // of the operands.
  EXPECT_TRUE(p1 + p2 + p3 != 100);
  p3 = 34;
  EXPECT_TRUE(p1 + p2 + p3 == 100);
}

TEST(Value, DecimalSumsAreExact) {
  Decimal<13, 2> total = 0, line;
  ASSERT_EQ(line.assign(Datum::number(*Number::parse("1234.56"))), 0);
  // Each pass adds in decimal and assigns back at scale 2. A thousand times 1234.56 must give
  // exactly 1234560.00, where binary fractions could drift.
  for (int i = 0; i < 1000; ++i) total = total + line;
  EXPECT_EQ(total.to_text(), "1234560.00");
}

// The lambdas capture the variables under test by reference, so the cases of one table share them
// and the checks after the loop see what the failures left behind.
struct OverflowCase {
  const char* what;
  std::function<Status()> run;
  Status expected;
};

TEST(Value, ValuesThatDoNotFitAreErrors) {
  SmallInt s = 5;
  Integer i;
  Decimal<13, 2> d;
  Decimal<8, 4> price;
  // A DECIMAL(13,2) has room for 11 whole digits and a DECIMAL(8,4) for 4, which 17 and 5 digits
  // exceed. The lower bound of SMALLINT is -32767, so -32768 is refused too.
  const OverflowCase cases[] = {
      {"99999 into SMALLINT", [&] { return s.assign(Datum::integer(99999)); }, err::kSmallIntRange},
      {"-32768 into SMALLINT", [&] { return s.assign(Datum::integer(-32768)); },
       err::kSmallIntRange},
      {"2^31 into INTEGER", [&] { return i.assign(Datum::integer(2147483648LL)); },
       err::kIntegerRange},
      {"17 integer digits into DECIMAL(13,2)",
       [&] { return d.assign(Datum::number(*Number::parse("12345678901234567"))); },
       err::kDecimalRange},
      {"12345 into DECIMAL(8,4)", [&] { return price.assign(Datum::integer(12345)); },
       err::kDecimalRange},
      {"text into SMALLINT", [&] { return s.assign_text("12x"); }, err::kBadNumber},
      {"fraction into SMALLINT", [&] { return s.assign_text("1.5"); }, err::kBadNumber},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
  // Four cases aimed at `s`, two through assign() and two through assign_text(), and none may have
  // touched the 5.
  EXPECT_EQ(s.get(), 5) << "a failed assignment leaves the variable as it was";
  EXPECT_TRUE(d.is_null());

  // With the trap in place a fault arrives as an exception that the test can catch, so it must
  // exist before the first plain assignment that fails.
  FaultTrap trap;
  EXPECT_THROW(s = 99999, FaultException);
  try {
    // The plain `=` reports the same status as assign() did above, but as a fault.
    d = Numeric(*Number::parse("12345678901234567"));
    FAIL() << "no fault";
  } catch (const FaultException& e) {
    EXPECT_EQ(e.fault.code, err::kDecimalRange);
    // The full text is compared because an assignment cannot give its caller's line: the type and
    // the value are what identifies the fault.
    EXPECT_EQ(e.fault.report(),
              "Program stopped in an assignment: status -1226. Value does not fit DECIMAL(13,2): "
              "12345678901234567");
  }
}

// A number of many digits is out of range for a narrow DECIMAL, however it
// arrives: it must never be multiplied out to the scale and wrap around.
TEST(Value, ManyDigitsNeverWrapAround) {
  // Both numbers have 38 digits, the most a Number holds. Filling the first up to four decimals
  // would need 42 digits, so the whole digits must be refused before any scaling.
  const char* p38 = "12386278155922160070066835710516362897";
  const char* q38 = "54445178707350154154139937189082913833";
  Decimal<8, 4> price;
  Decimal<19, 2> dollars;
  Integer i = 1;
  SmallInt si = 1;
  // The same digits arrive as a number, as text through assign() and as typed text, since each way
  // runs through different code. With 45 digits the reading itself fails, and must still give the
  // target type's range error rather than kBadNumber. The two tiny fractions must be noticed
  // however far out they stand.
  const OverflowCase cases[] = {
      {"number into DECIMAL(8,4)", [&] { return price.assign(Datum::number(*Number::parse(p38))); },
       err::kDecimalRange},
      {"text into DECIMAL(8,4)", [&] { return price.assign(Datum::text(p38)); },
       err::kDecimalRange},
      {"typed into DECIMAL(8,4)", [&] { return price.assign_text(p38); }, err::kDecimalRange},
      {"number into DECIMAL(19,2)",
       [&] { return dollars.assign(Datum::number(*Number::parse(q38))); }, err::kDecimalRange},
      {"typed into DECIMAL(19,2)", [&] { return dollars.assign_text(q38); }, err::kDecimalRange},
      {"typed 45 digits into DECIMAL(19,2)",
       [&] { return dollars.assign_text("123456789012345678901234567890123456789012345"); },
       err::kDecimalRange},
      {"typed 45 digits into INTEGER",
       [&] { return i.assign_text("123456789012345678901234567890123456789012345"); },
       err::kIntegerRange},
      {"typed 45 digits into SMALLINT",
       [&] { return si.assign_text("-123456789012345678901234567890123456789012345"); },
       err::kSmallIntRange},
      {"a fraction in the 31st place into INTEGER",
       [&] { return i.assign_text("4.0000000000000000000000000000006"); }, err::kBadNumber},
      {"a fraction in the 40th place into SMALLINT",
       [&] { return si.assign_text("4.0000000000000000000000000000000000000001"); },
       err::kBadNumber},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
  // The failed cases must not leave a partly converted value behind.
  EXPECT_TRUE(price.is_null());
  EXPECT_TRUE(dollars.is_null());
  EXPECT_EQ(i.get(), 1);
  EXPECT_EQ(si.get(), 1);

  // The same length of fraction is accepted when it holds nothing but zeros, so it is the lost
  // digit that counts and not the number of decimals.
  ASSERT_EQ(i.assign_text("4.0000000000000000000000000000000000000000"), 0);
  EXPECT_EQ(i.get(), 4);
  // This is the largest DECIMAL(19,2): 17 whole digits and two decimals, all nines.
  ASSERT_EQ(dollars.assign_text("99999999999999999.99"), 0);
  EXPECT_EQ(dollars.to_text(), "99999999999999999.99");
  // Rounding must happen once, from all the digits typed. Done in steps, .99499... would first
  // become .995 and then carry into an eighteenth whole digit.
  ASSERT_EQ(dollars.assign_text("99999999999999999.994999999999999999999999999"), 0);
  EXPECT_EQ(dollars.to_text(), "99999999999999999.99");
  // Half a cent rounds up here, which carries through all the nines to 18 whole digits, one more
  // than fits.
  EXPECT_EQ(dollars.assign_text("99999999999999999.995"), err::kDecimalRange);

  FaultTrap trap;
  try {
    price = Numeric(*Number::parse(p38));
    FAIL() << "no fault";
  } catch (const FaultException& e) {
    EXPECT_EQ(e.fault.code, err::kDecimalRange);
  }
}

TEST(Value, ArithmeticOverflowStopsTheProgram) {
  // Thirty-two digits is the widest DECIMAL the template allows. Its square would have 64 digits,
  // so the product already fails at the first multiplication.
  Decimal<32, 0> big;
  ASSERT_EQ(big.assign_text("99999999999999999999999999999999"), 0);
  FaultTrap trap;
  struct Case {
    const char* what;
    // The result is not assigned to a variable, so the fault can only come from the expression
    // itself.
    std::function<Numeric()> run;
    const char* message;
  } const cases[] = {
      {"product", [&] { return big * big * big; },
       "Arithmetic overflow: the result exceeds 38 digits"},
      {"quotient", [&] { return big / Numeric(0); }, "Division by zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.run();
      ADD_FAILURE() << "no fault";
    } catch (const FaultException& e) {
      EXPECT_EQ(e.fault.code, err::kArithmetic);
      EXPECT_EQ(e.fault.message, c.message);
      EXPECT_EQ(e.fault.report(), "Program stopped in an arithmetic expression: status -1202. " +
                                      std::string(c.message));
    }
  }
  // Thirty-two nines and six zeros make exactly 38 digits, the largest length that still passes.
  // The number is read from the expression because no DECIMAL variable is wide enough for it.
  EXPECT_EQ((big * 1000000).datum().as_number().to_string(),
            "99999999999999999999999999999999000000");
}

// Reading a NULL as a value is the caller's fault, reported at its line.
TEST(Value, ReadingANullAsAValueStopsAtTheCallersLine) {
  SmallInt s;
  Integer i;
  Decimal<8, 4> d;
  Date dt;
  // Whole-number variables start at 0 and have to be made NULL; the DECIMAL and the DATE are NULL
  // from the start.
  s.set_null();
  i.set_null();
  FaultTrap trap;
  struct Case {
    const char* what;
    std::function<void()> read;
    // The expected line is taken with __LINE__ in the table, so it must stay on the same source
    // line as the call in its lambda. The readers get their location from a default argument,
    // which is evaluated where they are called.
    int line;
    const char* message;
  } const cases[] = {
      {"SMALLINT", [&] { (void)s.get(); }, __LINE__, "NULL value of type SMALLINT used as a value"},
      {"INTEGER", [&] { (void)i.get(); }, __LINE__, "NULL value of type INTEGER used as a value"},
      {"DECIMAL", [&] { (void)d.get(); }, __LINE__,
       "NULL value of type DECIMAL(8,4) used as a value"},
      {"DATE", [&] { (void)dt.get(); }, __LINE__, "NULL value of type DATE used as a value"},
      {"expression", [&] { (void)(d + 1).number(); }, __LINE__,
       "NULL result of an expression used as a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.read();
      ADD_FAILURE() << "no fault";
    } catch (const FaultException& e) {
      EXPECT_EQ(e.fault.code, err::kNullValue);
      // The module reported is that of the caller, this test, and not that of the value code which
      // raises the fault.
      EXPECT_EQ(e.fault.module, "value_test");
      EXPECT_EQ(e.fault.line, c.line);
      EXPECT_EQ(e.fault.message, c.message);
    }
  }
}

// The conversion in place that the SQL layer reads rows with follows the
// rules of convert(): the same result, and on failure the datum as it was.
TEST(Value, ConversionInPlaceGivesWhatConvertGives) {
  struct Case {
    const char* what;
    Datum in;
    TypeInfo type;
  };
  // The table mixes values that the shortcuts finish in place with ones that fall through to
  // convert(), such as a number for a CHAR, a DECIMAL, and a SMALLINT of 40000 that has the right
  // kind but not the range.
  const Case cases[] = {
      {"short text into CHAR", Datum::text("ab"), TypeInfo::char_(5)},
      {"long text into CHAR", Datum::text("a text longer than its column"), TypeInfo::char_(6)},
      {"number into CHAR", Datum::integer(42), TypeInfo::char_(4)},
      {"NULL", Datum(), TypeInfo::char_(3)},
      {"integer into DECIMAL", Datum::integer(5), TypeInfo::decimal(13, 2)},
      {"fraction rounded", Datum::number(*Number::parse("2.345")), TypeInfo::decimal(13, 2)},
      {"text into INTEGER", Datum::text("12"), TypeInfo::integer()},
      {"ISO text into DATE", Datum::text("2026-11-05"), TypeInfo::date()},
      {"date into DATE", Datum::date(*CalendarDate::from_ymd(2026, 11, 5)), TypeInfo::date()},
      {"too large for SMALLINT", Datum::integer(40000), TypeInfo::smallint()},
      {"no number", Datum::text("12x"), TypeInfo::integer()},
      {"no date", Datum::text("11/31/2026"), TypeInfo::date()},
  };
  for (const Case& c : cases) {
    Datum expected;
    Status want = convert(c.in, c.type, expected);
    // The conversion changes its argument, so it works on a copy and the table entry stays
    // available for the comparison on failure.
    Datum d = c.in;
    EXPECT_EQ(convert_in_place(d, c.type), want) << c.what;
    // On success the datum must equal the result of convert(); on failure it must equal the input,
    // in kind as well as in value.
    EXPECT_TRUE(d == (want == 0 ? expected : c.in)) << c.what;
    if (want == 0) {
      EXPECT_TRUE(fits_type(d, c.type)) << c.what << ": the row binding's precondition";
    }
  }
}

// What a variable may hold, and what the row binding asserts before it puts
// a fetched value into one: a datum of the variable's type as convert()
// gives it. Text in an INTEGER would fail the next get().
TEST(Value, ADatumFitsATypeAsConvertGivesIt) {
  // One whole digit and a scale of 2: it fits a DECIMAL(5,2) as it stands, but not a DECIMAL(5,3),
  // since the test does no rescaling.
  const Number cents = *Number::parse("2.35");
  struct Case {
    const char* what;
    Datum d;
    TypeInfo type;
    bool fits;
  };
  // The refused entries are mostly values that convert() could turn into the type, which shows
  // that fitting is stricter than being convertible. A DECIMAL(5,2) has three whole digits, so
  // 1234.56 is too wide for it.
  const Case cases[] = {
      {"NULL", Datum(), TypeInfo::integer(), true},
      {"CHAR text of its length", Datum::text("B05  "), TypeInfo::char_(5), true},
      {"CHAR text not padded", Datum::text("B05"), TypeInfo::char_(5), false},
      {"CHAR text too long", Datum::text("B05    "), TypeInfo::char_(5), false},
      {"a number as CHAR", Datum::integer(5), TypeInfo::char_(1), false},
      {"text in an INTEGER", Datum::text("12"), TypeInfo::integer(), false},
      {"a whole number in an INTEGER", Datum::integer(-2147483647), TypeInfo::integer(), true},
      {"beyond an INTEGER", Datum::integer(2147483648LL), TypeInfo::integer(), false},
      {"beyond a SMALLINT", Datum::integer(32768), TypeInfo::smallint(), false},
      {"a decimal as INTEGER", Datum::number(cents), TypeInfo::integer(), false},
      {"a decimal at its scale", Datum::number(cents), TypeInfo::decimal(5, 2), true},
      {"a decimal at another scale", Datum::number(cents), TypeInfo::decimal(5, 3), false},
      {"a decimal too wide", Datum::number(*Number::parse("1234.56")), TypeInfo::decimal(5, 2),
       false},
      {"an integer as DECIMAL", Datum::integer(2), TypeInfo::decimal(5, 0), false},
      {"a date", Datum::date(*CalendarDate::from_ymd(2026, 11, 5)), TypeInfo::date(), true},
      {"ISO text as DATE", Datum::text("2026-11-05"), TypeInfo::date(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(fits_type(c.d, c.type), c.fits) << c.what;

  // Whatever is assigned, a variable's value fits its type.
  Char<5> code = "B";
  // The integer 2 has to be stored as 2.00 for the check below to hold.
  Decimal<5, 2> price = 2;
  SmallInt pc = 7;
  Date when;
  ASSERT_EQ(when.assign_text("11/05/2026"), 0);
  EXPECT_TRUE(fits_type(code.datum(), code.type()));
  EXPECT_TRUE(fits_type(price.datum(), price.type()));
  EXPECT_TRUE(fits_type(pc.datum(), pc.type()));
  EXPECT_TRUE(fits_type(when.datum(), when.type()));
}

// Copying a variable into one of the same type takes its value as it is;
// into another type, the value is converted (a CHAR cut to the shorter one).
TEST(Value, CopiesBetweenVariables) {
  Char<10> a = "abcdefgh";
  Char<10> b;
  // Both sides have the same type, so the padded text is copied without a conversion.
  b = a;
  EXPECT_EQ(b.str(), "abcdefgh  ");
  Char<4> shorter;
  shorter = a;
  EXPECT_EQ(shorter.str(), "abcd");
  Decimal<13, 2> g;
  g = Numeric(*Number::parse("12.5"));
  Decimal<13, 2> h;
  h = g;
  EXPECT_EQ(h.to_text(), "12.50");
  Decimal<13, 0> whole;
  // The scale differs here, so 12.50 is converted and rounds up to 13 instead of losing its
  // fraction.
  whole = g;
  EXPECT_EQ(whole.to_text(), "13");
  Char<10> none;
  // Copying a NULL replaces the value that `b` held; it is not skipped.
  b = none;
  EXPECT_TRUE(b.is_null());
}

TEST(Value, DecimalAssignmentRoundsScale) {
  Decimal<8, 4> price;
  // The fifth decimal is a 5 and rounds the fourth up, from 3.1234 to 3.1235.
  ASSERT_EQ(price.assign_text("3.12345"), 0);
  EXPECT_EQ(price.to_text(), "3.1235");
  Decimal<13, 2> gallons;
  // 7600.005 is held exactly, so it really is a half and rounds up. As a binary fraction it could
  // lie just below and give 7600.00.
  gallons = *Number::parse("7600.005");
  EXPECT_EQ(gallons.to_text(), "7600.01");
  Decimal<19, 2> reading;
  // Nineteen significant digits are more than a double can keep, so this shows that typed text
  // does not pass through one.
  ASSERT_EQ(reading.assign_text("12345678901234567.89"), 0);
  EXPECT_EQ(reading.to_text(), "12345678901234567.89");
  // No whole digits at all: a fraction below one fits, one does not.
  Decimal<4, 4> share;
  // With precision equal to scale no whole digit is allowed, and the 0 before the point must not
  // count as one.
  ASSERT_EQ(share.assign_text("0.72"), 0);
  EXPECT_EQ(share.to_text(), "0.7200");
  ASSERT_EQ(share.assign_text("-0.99994"), 0);
  EXPECT_EQ(share.to_text(), "-0.9999");
  EXPECT_EQ(share.assign_text("0.99995"), err::kDecimalRange);  // rounds to 1.0000
  EXPECT_EQ(share.assign(Datum::integer(1)), err::kDecimalRange);
}

TEST(Value, DatesFromUserText) {
  Date d;
  // Leading zeros, separators and a two-digit year are all optional in what is typed, but the
  // value and its text come out the same.
  for (const char* t : {"03/31/2026", "3/31/2026", "03312026", "03/31/26", "3-31-2026"}) {
    ASSERT_EQ(d.assign_text(t), 0) << t;
    EXPECT_EQ(d.to_text(), "03/31/2026") << t;
  }
  for (const char* t : {"02/30/2026", "13/01/2026", "2026", "3/31", "aa/bb/cccc"})
    EXPECT_EQ(d.assign_text(t), err::kBadDate) << t;
  // Blank input succeeds and clears the date. The bad dates above failed and left 03/31/2026 in
  // place, so the NULL can only come from this call.
  ASSERT_EQ(d.assign_text("  "), 0);
  EXPECT_TRUE(d.is_null());
  // 29 February exists in 2024 but not in 2023, which separates a calendar check from a plain
  // range check on the day.
  EXPECT_EQ(year(Date::mdy(2, 29, 2024)), 2024);
  EXPECT_TRUE(Date::mdy(2, 29, 2023).is_null());
}

struct Inner {
  Char<30> name;
  Char<11> fed_id;
  // The nested record lists its own fields; the outer one names it like a single field and still
  // reaches both.
  RT_FIELDS(name, fed_id)
};
struct Outer {
  Integer invoice;
  Inner carrier;
  Date when;
  RT_FIELDS(invoice, carrier, when)
};

TEST(Record, FieldsBindInDeclarationOrder) {
  Outer r;
  r.invoice = 7;
  r.carrier.name = "Acme";
  SmallInt extra = 1;
  // Records and single variables can be mixed; a record contributes its fields in place, nested
  // ones included.
  Targets t = into(r, extra);
  // Five targets: the invoice, the two carrier fields, the date and the extra variable.
  ASSERT_EQ(t.size(), 5u);
  // The targets are pointers to the fields themselves and not to copies, so the record has to
  // outlive them.
  EXPECT_EQ(t[0], &r.invoice);
  EXPECT_EQ(t[1], &r.carrier.name);
  EXPECT_EQ(t[3], &r.when);
  EXPECT_EQ(t[4], &extra);
  // A field of a nested record carries the name of that record and a dot in front.
  EXPECT_EQ(field_names<Outer>(),
            (std::vector<std::string>{"invoice", "carrier.name", "carrier.fed_id", "when"}));
  // The invoice starts at 0 and the carrier name has been set, so this must clear fields at both
  // levels.
  set_null(r);
  for (Value* v : into(r)) EXPECT_TRUE(v->is_null());
}

// Two records are the same row when every field is: equal values, NULL
// with NULL (as DISTINCT takes them), CHAR values whatever their trailing
// blanks; a field NULL on one side only, or another value, makes them two.
TEST(Record, SameValuesAreTheRowsDistinctFolds) {
  Outer a, b;
  // A fresh invoice is 0, so the records are cleared to compare NULL with NULL in every field.
  set_null(a);
  set_null(b);
  // This differs from the `==` of two variables, which is false when both are NULL.
  EXPECT_TRUE(same_values(a, b));
  a.invoice = 7;
  EXPECT_FALSE(same_values(a, b));
  b.invoice = 7;
  a.carrier.name = "Acme";
  b.carrier.name = "Acme   ";
  a.when = Date::mdy(11, 3, 2026);
  b.when = Date::mdy(11, 3, 2026);
  EXPECT_TRUE(same_values(a, b));
  // Assigning empty text to a CHAR stores eleven blanks, while the other record still has NULL
  // there.
  b.carrier.fed_id = "";
  EXPECT_FALSE(same_values(a, b)) << "an empty CHAR is no NULL";
  // One blank is padded to the same eleven blanks, so the two fields agree again.
  a.carrier.fed_id = " ";
  EXPECT_TRUE(same_values(a, b));
  // A single day's difference in the last field is enough, so the comparison has to reach the end
  // of the record.
  b.when = Date::mdy(11, 4, 2026);
  EXPECT_FALSE(same_values(a, b));
}

}  // namespace
}  // namespace rt
