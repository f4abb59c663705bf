// The two pump screens as the runtime reads their pictures: the size of
// each form, the line, column and width of every field with its tag, type
// and attributes, the prompts, and the screen records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispmnt.h"
#include "error/check.h"
#include "screen/form.h"

namespace dispmnt {
namespace {

// Parses the sources of both pump forms and compares the resulting layouts with tables written out
// by hand. Each test builds one FormLayout, passes it to expect_form() with its Field and Prompt
// rows, and then reads the screen records, whose entries are indexes into the same field list.
// Lines and columns count from 1, and a field's column is that of its first character, inside the
// bracket. Rows are matched to parsed fields by position, so they must stay in the order of the
// attribute list.
struct Field {
  const char* name;
  const char* tag;
  int line, col, width;
  rt::TypeInfo type;
  const char* table;
  const char* comment;
  bool upshift, reverse;
};

// Only as many characters as text holds are compared, so whatever follows a prompt on its line
// goes unchecked.
struct Prompt {
  int line, col;
  const char* text;
};

// Checks the parsed numbers against the table, then the picture's text at those positions. A field
// row needs a col of at least 2, to leave room for the opening bracket.
void expect_form(const rt::FormLayout& f, int height, int width, const std::vector<Field>& fields,
                 const std::vector<Prompt>& prompts) {
  EXPECT_EQ(f.height(), height);
  EXPECT_EQ(f.width(), width);
  // A different count returns from this helper at once, because the loop reads both lists with one
  // index. The other checks record a failure and go on, and the calling test still checks its
  // records.
  ASSERT_EQ(f.fields().size(), fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& e = fields[i];
    const rt::FormField& g = f.fields()[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(g.def.name, e.name) << "the order of the attribute list";
    EXPECT_EQ(g.def.tag, e.tag);
    EXPECT_EQ(g.line, e.line);
    EXPECT_EQ(g.col, e.col);
    // The width is that of the picture and cannot be derived from the type: rspf_blend is a
    // CHAR(1) in 2 columns, and rspf_last_gal and rspf_last_dol are both DECIMAL(19,2) but 13 and
    // 14 wide.
    EXPECT_EQ(g.width, e.width);
    EXPECT_EQ(g.type, e.type);
    EXPECT_EQ(g.table, e.table);
    EXPECT_EQ(g.def.comment, e.comment);
    EXPECT_EQ(g.def.upshift, e.upshift);
    EXPECT_EQ(g.def.reverse, e.reverse);
    // No field of either form has autonext, so Field has no member for it.
    EXPECT_FALSE(g.def.autonext);
    // Delimiters one column before and after.
    EXPECT_EQ(f.text(e.line)[size_t(e.col - 2)], '[');
    // The string counts from 0 and the columns from 1: a field at column 21 of width 5 has its
    // brackets in columns 20 and 26, which are indexes 19 and 25.
    EXPECT_EQ(f.text(e.line)[size_t(e.col + e.width - 1)], ']');
  }
  for (const Prompt& p : prompts) {
    SCOPED_TRACE(p.text);
    EXPECT_EQ(f.text(p.line).substr(size_t(p.col - 1), std::string(p.text).size()), p.text);
    // The blank before a prompt shows that it starts here and is not the tail of a longer word. A
    // prompt in column 1 has nothing before it, and the index would fall below 0.
    if (p.col > 1) {
      EXPECT_EQ(f.text(p.line)[size_t(p.col - 2)], ' ');
    }
  }
}

using T = rt::TypeInfo;

TEST(PumpForms, MainFormLayout) {
  rt::FaultTrap trap;
  rt::FormLayout f = rt::FormLayout::parse("dispmnt", dispmnt_form());
  // The width is one more than the last closing bracket: prft_name starts at 36 and is 37 wide, so
  // its bracket is in column 73 of 74.
  expect_form(f, 18, 74,
              {
                  {"rspf_prft_ctr", "f00", 3, 21, 5, T::smallint(), "rs_pump",
                   "Enter a profit center number", false, false},
                  {"prft_name", "f01", 3, 36, 37, T::char_(37), "formonly", "", false, true},
                  {"rspf_pumpnum", "f02", 4, 21, 5, T::smallint(), "rs_pump", "Enter a pump number",
                   false, false},
                  {"rspf_class", "f03", 6, 21, 5, T::char_(5), "rs_pump",
                   "Enter the pump class for this pump", true, false},
                  {"pump_class_desc", "f04", 6, 36, 37, T::char_(37), "formonly", "", false, true},
                  {"ivh_product", "f05", 7, 21, 16, T::char_(16), "inv_header",
                   "Enter the product code", false, false},
                  {"prod_desc", "f06", 7, 40, 33, T::char_(33), "formonly", "", false, true},
                  {"rspf_blend", "a", 8, 21, 2, T::char_(1), "rs_pump",
                   "Is this product blended at the pump, Y or N?", true, false},
                  {"rspf_pos_xref", "f07", 9, 21, 3, T::char_(3), "rs_pump",
                   "Enter the POS fuel grade ID", false, false},
                  {"rspf_tank_nbr", "f08", 10, 21, 5, T::char_(5), "rs_pump",
                   "Enter the tank number this pump is attached to", false, false},
                  {"rspf_use_g", "f09", 11, 21, 8, T::char_(8), "rs_pump",
                   "Enter the tax use group of the pump", true, false},
                  {"tu_description", "f10", 11, 36, 37, T::char_(37), "formonly", "", false, true},
                  {"rspf_last_price", "f11", 14, 21, 11, T::decimal(8, 4), "rs_pump",
                   "Enter the last entered price", false, false},
                  {"rspf_last_gal", "f12", 14, 39, 13, T::decimal(19, 2), "rs_pump",
                   "Enter the last entered unit readings", false, false},
                  {"rspf_last_dol", "f13", 14, 59, 14, T::decimal(19, 2), "rs_pump",
                   "Enter the last entered amount readings", false, false},
              },
              {{3, 4, "Profit Center"},
               {4, 4, "Pump Number"},
               {6, 4, "Pump Class"},
               {7, 4, "Product Code"},
               {8, 4, "Blended Product"},
               {9, 4, "POS Product"},
               {10, 4, "Tank Number"},
               {11, 4, "Tax Use Group"},
               {13, 27, "Price"},
               {13, 47, "Units"},
               {13, 67, "Amount"},
               {14, 4, "Last Entered"}});

  using Names = std::vector<std::string>;
  // A record holds indexes into fields(); turning them into names checks both which fields belong
  // to it and their order.
  auto names = [&](const char* record) {
    Names out;
    for (int i : f.record(record)) out.push_back(f.fields()[size_t(i)].def.name);
    return out;
  };
  // These are the eleven fields that are not formonly, with ivh_product of another table in its
  // place between the class and the blend flag. The query tests count their Tab positions in this
  // order: 3 is the product code, 10 the amount.
  EXPECT_EQ(names("sr"), (Names{"rspf_prft_ctr", "rspf_pumpnum", "rspf_class", "ivh_product",
                                "rspf_blend", "rspf_pos_xref", "rspf_tank_nbr", "rspf_use_g",
                                "rspf_last_price", "rspf_last_gal", "rspf_last_dol"}));
  // The remaining records are named after the table of their fields, so together they split the
  // fifteen fields without overlap.
  EXPECT_EQ(names("rs_pump"), (Names{"rspf_prft_ctr", "rspf_pumpnum", "rspf_class", "rspf_blend",
                                     "rspf_pos_xref", "rspf_tank_nbr", "rspf_use_g",
                                     "rspf_last_price", "rspf_last_gal", "rspf_last_dol"}));
  EXPECT_EQ(names("inv_header"), (Names{"ivh_product"}));
  EXPECT_EQ(names("formonly"),
            (Names{"prft_name", "pump_class_desc", "prod_desc", "tu_description"}));
}

// The three product groups have the same shape, each 26 columns right of the one before: headings
// at 2, 28 and 54, pump numbers at 13, 39 and 65, percentages at 15, 41 and 67. Moving one group
// means moving its rows in both tables.
TEST(PumpForms, BlendFormulaFormLayout) {
  rt::FaultTrap trap;
  rt::FormLayout f = rt::FormLayout::parse("dispmnt2", dispmnt2_form());
  expect_form(f, 14, 77,
              {
                  {"rspf_prft_ctr", "f01", 3, 19, 5, T::char_(5), "formonly", "", false, true},
                  {"prft_name", "f02", 3, 27, 37, T::char_(37), "formonly", "", false, true},
                  {"rspf_pumpnum", "f03", 4, 19, 5, T::char_(5), "formonly", "", false, true},
                  {"rspf_blnd_pumpnum1", "f04", 7, 13, 5, T::smallint(), "rs_pump",
                   "Enter 1st product pump number", false, false},
                  {"rspf_blnd_perc1", "f05", 8, 15, 3, T::smallint(), "rs_pump",
                   "Enter 1st product percentage of blend", false, false},
                  {"rspf_blnd_pumpnum2", "f06", 7, 39, 5, T::smallint(), "rs_pump",
                   "Enter 2nd product pump number", false, false},
                  {"rspf_blnd_perc2", "f07", 8, 41, 3, T::smallint(), "rs_pump",
                   "Enter 2nd product percentage of blend", false, false},
                  {"rspf_blnd_pumpnum3", "f08", 7, 65, 5, T::smallint(), "rs_pump",
                   "Enter 3rd product pump number (optional)", false, false},
                  {"rspf_blnd_perc3", "f09", 8, 67, 3, T::smallint(), "rs_pump",
                   "Enter 3rd product percentage of blend (optional)", false, false},
                  {"product1_desc", "f10", 11, 3, 21, T::char_(21), "formonly", "", false, true},
                  {"product2_desc", "f11", 11, 29, 21, T::char_(21), "formonly", "", false, true},
                  {"product3_desc", "f12", 11, 55, 21, T::char_(21), "formonly", "", false, true},
              },
              {{3, 2, "Profit Center"},
               {4, 2, "Pump Number"},
               {6, 2, "*----- Product 1 -----*"},
               {6, 28, "*----- Product 2 -----*"},
               {6, 54, "*----- Product 3 -----*"},
               {7, 2, "Pump"},
               {7, 28, "Pump"},
               {7, 54, "Pump"},
               {8, 2, "Percent"},
               {8, 28, "Percent"},
               {8, 54, "Percent"},
               {10, 2, "Product Description"},
               {10, 28, "Product Description"},
               {10, 54, "Product Description"}});

  using Names = std::vector<std::string>;
  auto names = [&](const char* record) {
    Names out;
    for (int i : f.record(record)) out.push_back(f.fields()[size_t(i)].def.name);
    return out;
  };
  // Profit center and pump number are missing here although they have rs_pump column names: on
  // this form they are formonly CHAR(5) fields, so they appear in the next record instead.
  EXPECT_EQ(names("rs_pump"), (Names{"rspf_blnd_pumpnum1", "rspf_blnd_perc1", "rspf_blnd_pumpnum2",
                                     "rspf_blnd_perc2", "rspf_blnd_pumpnum3", "rspf_blnd_perc3"}));
  EXPECT_EQ(names("formonly"), (Names{"rspf_prft_ctr", "prft_name", "rspf_pumpnum", "product1_desc",
                                      "product2_desc", "product3_desc"}));
  // This form has no "sr" record; asking for it gives an empty list.
  EXPECT_TRUE(f.record("sr").empty());
}

}  // namespace
}  // namespace dispmnt
