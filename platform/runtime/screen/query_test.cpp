// Query by example: criteria to conditions as a table (hostile text among
// them), and a query typed on the virtual terminal.
#include "screen/query.h"

#include <gtest/gtest.h>

#include "screen/screen_fixture.h"

namespace rt {
namespace {

// Each row is parsed for a column called c, so the expected text shows just how the criteria are
// translated. Blank criteria are not an error: they give an empty condition, which where_text
// later skips. An alternation comes back in parentheses, because the conditions of other fields
// are joined to it with "and", which binds tighter than "or".
TEST(CriterionTest, CriteriaBecomeConditions) {
  // The type decides how a literal is written: char and date values are quoted, numbers are not,
  // and decimal(8, 4) writes 3.29 as 3.2900. The length of char_(5) does not limit the criteria,
  // as several longer texts in the table are accepted.
  const TypeInfo ch = TypeInfo::char_(5), si = TypeInfo::smallint(), in = TypeInfo::integer(),
                 dec = TypeInfo::decimal(8, 4), dt = TypeInfo::date();
  struct Case {
    const char* criteria;
    TypeInfo type;
    const char* condition;
  } cases[] = {
      {"", ch, ""},
      {"   ", si, ""},
      {"B05", ch, "c = 'B05'"},
      {"  B05  ", ch, "c = 'B05'"},
      {"12", si, "c = 12"},
      {"-7", in, "c = -7"},
      {"3.29", dec, "c = 3.2900"},
      {"3.12345", dec, "c = 3.1235"},  // read as a value of the field: rounded to its scale
      {"4.0000000000000000000000000000000000000000", in, "c = 4"},
      {"=", ch, "c is null"},
      {"=", si, "c is null"},
      {"=12", si, "c = 12"},
      {"<5", si, "c < 5"},
      {"<=5", si, "c <= 5"},
      {"> 5", si, "c > 5"},
      {">=5", si, "c >= 5"},
      {"<>5", si, "c <> 5"},
      {"!=5", si, "c <> 5"},
      {"<B", ch, "c < 'B'"},
      {"1:9", si, "c between 1 and 9"},
      {"A:M", ch, "c between 'A' and 'M'"},
      {"12/01/2026:12/31/2026", dt, "c between '2026-12-01' and '2026-12-31'"},
      {"1/5/26", dt, "c = '2026-01-05'"},
      {">=12012026", dt, "c >= '2026-12-01'"},
      {"1|2|3", si, "(c = 1 or c = 2 or c = 3)"},
      {"1|5:9|>100", si, "(c = 1 or c between 5 and 9 or c > 100)"},
      {"B05|=", ch, "(c = 'B05' or c is null)"},
      {"B*", ch, "c matches 'B*'"},
      {"?05", ch, "c matches '?05'"},
      {"[BD]05", ch, "c matches '[BD]05'"},
      {"B*|D*", ch, "(c matches 'B*' or c matches 'D*')"},
      // Hostile text is a quoted literal and matches only itself.
      {"x' or 1=1 --", ch, "c = 'x'' or 1=1 --'"},
      {"'; drop table rs_pump; --", ch, "c = '''; drop table rs_pump; --'"},
      {"a:b' or 'x'='x", ch, "c between 'a' and 'b'' or ''x''=''x'"},
      {"O'Brien*", ch, "c matches 'O''Brien*'"},
      {"<'", ch, "c < ''''"},
  };
  for (const Case& c : cases) {
    // The rows share the same expectations, so a failure names its criteria through this trace.
    SCOPED_TRACE(c.criteria);
    Criterion r = criterion("c", c.type, c.criteria);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.condition, c.condition);
  }
}

// Refusals come from the field's type as well as from the syntax: 40000 is a whole number but
// above the smallint limit of 32767, and 12345.1 has five digits before the point where decimal(8,
// 4) has room for four. In a range the error quotes just the side that failed, so 1:x reports x. A
// fraction counts however far out it stands: 4.0 with a distant 6 is refused, while 4 followed by
// zeros alone passes in the table above.
TEST(CriterionTest, WhatCannotBeAValueOfTheFieldIsRefused) {
  const TypeInfo si = TypeInfo::smallint(), dec = TypeInfo::decimal(8, 4), dt = TypeInfo::date();
  struct Case {
    const char* criteria;
    TypeInfo type;
    const char* error;
  } cases[] = {
      {"1 or 1=1", si, "Enter a whole number in this field: 1 or 1=1"},
      {"1; delete from rs_pump", si, "Enter a whole number in this field: 1; delete from rs_pump"},
      {"0x10", si, "Enter a whole number in this field: 0x10"},
      {"40000", si, "Value out of range for this field: 40000"},
      {"1.5", si, "Enter a whole number in this field: 1.5"},
      {"12345.1", dec, "Value out of range for this field: 12345.1"},
      {"B05", dec, "Enter a number in this field: B05"},
      {"5*", si, "Enter a whole number in this field: 5*"},
      {"13/01/2026", dt, "Invalid date: enter it as mm/dd/yyyy: 13/01/2026"},
      {"2026-12-01' or '1'='1", dt, "Invalid date: enter it as mm/dd/yyyy: 2026-12-01' or '1'='1"},
      {"<", si, "Enter a value after <"},
      {">=", si, "Enter a value after >="},
      {"1:", si, "Enter a value on both sides of :"},
      {":9", si, "Enter a value on both sides of :"},
      {"1||2", si, "Enter a value on both sides of |"},
      {"1|", si, "Enter a value on both sides of |"},
      {"1:x", si, "Enter a whole number in this field: x"},
      // Numbers longer than any value of the field, and fractions far out.
      {"12386278155922160070066835710516362897", dec,
       "Value out of range for this field: 12386278155922160070066835710516362897"},
      {">=54445178707350154154139937189082913833", TypeInfo::decimal(19, 2),
       "Value out of range for this field: 54445178707350154154139937189082913833"},
      {"1234567890123456789012345678901234567890", si,
       "Value out of range for this field: 1234567890123456789012345678901234567890"},
      {"4.0000000000000000000000000000006", TypeInfo::integer(),
       "Enter a whole number in this field: 4.0000000000000000000000000000006"},
      {"1:4.0000000000000000000000000000000000000000001", si,
       "Enter a whole number in this field: 4.0000000000000000000000000000000000000000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.criteria);
    Criterion r = criterion("c", c.type, c.criteria);
    EXPECT_EQ(r.error, c.error);
    // A refusal must leave no partial condition behind, even when the first half was good, as in
    // 1:x.
    EXPECT_EQ(r.condition, "");
  }
}

// Empty conditions are dropped before joining, so a field left blank adds no stray "and". The
// fallback has a leading blank; joined conditions do not.
TEST(CriterionTest, ConditionsJoinWithAnd) {
  EXPECT_EQ(where_text({}), " 1=1");
  EXPECT_EQ(where_text({"", ""}), " 1=1");
  EXPECT_EQ(where_text({"a = 1", "", "b < 2"}), "a = 1 and b < 2");
}

class QueryTest : public testing::ScreenTest {
 protected:
  QueryTest() { show_entry(); }
  // Field names and columns are independent: code stands for ivh_product, and the columns come
  // from different tables. In the tests below Return moves through the fields in this order.
  QueryByExample qbe{{{"code", "inv_header.ivh_product"},
                      {"pump", "rs_pump.rspf_pumpnum"},
                      {"begdate", "x.delivered"},
                      {"price", "rs_pump.rspf_last_price"}}};
};

// Keys and checks are queued first and are worked through once run() reads the keys, so each check
// sees the screen as it stands at that point in the typing.
TEST_F(QueryTest, TypedCriteriaGiveTheWhereText) {
  bool before = false;
  qbe.before_query([&] {
    before = true;
    display_at("", 3, 1);
  });
  // An old value in the field must not become a criterion; the check below expects ten blanks
  // instead.
  display_to("code", "old");
  display_at("Find a record", 3, 1);
  vt.check([&] {
    EXPECT_EQ(vt.line(3), "");
    EXPECT_EQ(shown("code"), std::string(10, ' '));  // criteria start empty
  });
  // Typed in lower case, the criteria reach the condition as B* and D20.
  vt.type("b*|d20");
  vt.press(key::Return);
  vt.type("1:9");
  vt.press(key::Return);
  vt.type("12/01/2026");  // no autonext in a query
  vt.check([&] { EXPECT_EQ(cursor_field(), "begdate"); });
  // Accept comes while price is still untouched, so that field adds nothing to the condition.
  vt.press(key::Escape);
  std::string where = qbe.run();
  EXPECT_TRUE(before);
  EXPECT_EQ(where,
            "(inv_header.ivh_product matches 'B*' or inv_header.ivh_product = 'D20') and "
            "rs_pump.rspf_pumpnum between 1 and 9 and x.delivered = '2026-12-01'");
  EXPECT_EQ(int_flag, 0);
}

TEST_F(QueryTest, NothingTypedFindsEverything) {
  vt.press(key::Escape);
  EXPECT_EQ(qbe.run(), " 1=1");
}

TEST_F(QueryTest, CriteriaLongerThanTheFieldScrollWithinIt) {
  // The field shows the last nine characters and keeps its tenth position blank for the cursor.
  vt.type("B05|B20|D05|D20");  // fifteen characters in a field of ten
  vt.check([&] {
    EXPECT_EQ(shown("code"), "0|D05|D20 ");  // the end in view, the cursor after it
    EXPECT_EQ(vt.cursor().col, at("code").col + 9);
  });
  vt.press(key::Escape);
  EXPECT_EQ(qbe.run(),
            "(inv_header.ivh_product = 'B05' or inv_header.ivh_product = 'B20' or "
            "inv_header.ivh_product = 'D05' or inv_header.ivh_product = 'D20')");
}

TEST_F(QueryTest, CriteriaAsLongAsTheFieldStayWholeInIt) {
  vt.type("ABCDEFGHIJ");  // ten characters in a field of ten
  vt.check([&] {
    EXPECT_EQ(shown("code"), "ABCDEFGHIJ");
    EXPECT_EQ(vt.cursor().col, at("code").col + 9);  // on the last position
  });
  // The eleventh character no longer fits, so the view scrolls: A and B leave it, and a blank for
  // the cursor follows K.
  vt.type("K");
  vt.check([&] { EXPECT_EQ(shown("code"), "CDEFGHIJK "); });
  vt.press(key::Backspace);
  vt.check([&] {
    EXPECT_EQ(shown("code"), "ABCDEFGHIJ") << "fits again: shown from its start";
    EXPECT_EQ(vt.cursor().col, at("code").col + 9);
  });
  vt.press(key::Escape);
  EXPECT_EQ(qbe.run(), "inv_header.ivh_product = 'ABCDEFGHIJ'");
}

TEST_F(QueryTest, ABadNumberKeepsTheCursorInItsField) {
  vt.press(key::Return);
  vt.type("1 or 1=1");
  vt.press(key::Return);
  vt.check([&] {
    EXPECT_EQ(vt.line(24), "Enter a whole number in this field: 1 or 1=1");
    EXPECT_EQ(cursor_field(), "pump");
  });
  vt.press(key::Up);  // refused again: the cursor cannot leave
  vt.check([&] { EXPECT_EQ(cursor_field(), "pump"); });
  // Eight backspaces remove all of "1 or 1=1", so that just >5 is left to be checked.
  vt.press(key::Backspace, 8);
  vt.type(">5");
  vt.press(key::Escape);
  EXPECT_EQ(qbe.run(), "rs_pump.rspf_pumpnum > 5");
}

TEST_F(QueryTest, AcceptChecksEveryFieldAgain) {
  // Criteria typed into a field are checked again on accept from another one.
  vt.press(key::Return, 3);
  vt.type("abc");
  vt.press(key::Up, 3);
  vt.press(key::Escape);
  vt.check([&] {
    EXPECT_EQ(cursor_field(), "price");
    EXPECT_EQ(vt.line(24), "Enter a number in this field: abc");
  });
  // A refused accept does not end the query, so the interrupt key is needed for run() to return.
  vt.press(key::Interrupt);
  EXPECT_EQ(qbe.run(), "");
  EXPECT_EQ(int_flag, 1);
}

// The typed B05 is discarded. The empty text differs from the " 1=1" of a query accepted with
// nothing typed, and int_flag tells the caller not to use it.
TEST_F(QueryTest, InterruptEndsTheQueryAndSetsIntFlag) {
  vt.type("B05");
  vt.press(key::Interrupt);
  EXPECT_EQ(qbe.run(), "");
  EXPECT_EQ(int_flag, 1);
}

}  // namespace
}  // namespace rt
