// The two outputs of a bdsched run, checked against the schedule and the
// state file as they must read: a month with every kind of row, a month
// without wholesale activity, the gallons masks and the page break.
#include <gtest/gtest.h>

#include "bdsched/bdsched_fixture.h"
#include "bdsched/format_asciifile_report.h"

namespace bdsched::testing {
namespace {

// The expected page headers take the company's name from here, but the expected state records
// spell it out in their own text, in the sales records with a suffix after it. A change to this
// constant therefore reaches only the printed half of each comparison; the records have to be
// edited along with it.
constexpr const char* kCompanyName = "Lakeshore Fuel Co";

// A federal id as the state file writes it: the separator in the third
// position goes, an id of digits is written whole; the retail purchase and
// sales records keep the first two positions even when they are blank.
TEST(StateFedId, SeparatorDroppedDigitsKept) {
  // The flag matters only for short or missing ids, as the rows come in pairs to show: "3" gives
  // "3" without it and "3 " with it, and a NULL id gives nothing or two blanks. For a full id both
  // settings agree. The separator may be a hyphen or a blank, and eleven digits without one must
  // come through uncut.
  struct Case {
    const char* id;  // nullptr: NULL
    bool keep_first_two;
    const char* expected;
  } cases[] = {
      {"38-2719034", false, "382719034"},
      {"38-2719034", true, "382719034"},
      {"38 2719034", true, "382719034"},
      {"382719034", false, "382719034"},
      {"12345678901", true, "12345678901"},
      {"3", false, "3"},
      {"3", true, "3 "},
      {nullptr, false, ""},
      {nullptr, true, "  "},
  };
  for (const Case& c : cases) {
    // A new id for each case, so that a case with nullptr leaves it unassigned, which is how the
    // table expresses NULL, and does not inherit the text of the case before.
    rt::Char<11> id;
    if (c.id) id = c.id;
    // The failure message spells out the id and the flag, because the expected texts differ in
    // places only by trailing blanks and several cases share the same result.
    EXPECT_EQ(state_fed_id(id, c.keep_first_two), c.expected)
        << (c.id ? c.id : "NULL") << (c.keep_first_two ? ", first two kept" : "");
  }
  // The filer's FEIN is kept in 15 characters; the state takes 11 at most.
  EXPECT_EQ(state_fed_id(rt::Char<15>("123456789012345"), true), "12345678901");
  // Shows that the cut to 11 characters comes before the separator is dropped: "12-345678901234"
  // is first cut to "12-34567890" and then loses its hyphen, which leaves ten digits. Dropping the
  // hyphen first would give eleven, "12345678901".
  EXPECT_EQ(state_fed_id(rt::Char<15>("12-345678901234"), true), "1234567890");
}

using RunOutputs = BdschedTest;

// The month of every kind of row (bdsched_fixture.h).
TEST_P(RunOutputs, AMonthOfEveryKindOfRow) {
  // The deliveries have to be in the database before run() is called, since both outputs are
  // derived from them. The tests below keep the same order: add, run, then compare what the run
  // returned and the file it wrote.
  add(month_of_every_kind());
  // The arguments are the name of the state file, the first and last day of the period and four
  // product codes. The codes are given in lower case here on purpose of the comparison below,
  // where the records carry them in capitals, such as D20. The first and the third are the same,
  // so a B05 in a sales record does not tell which of the two it came from.
  Outputs out = run({"month.txt", "11/01/2026", "11/30/2026", "b05", "b20", "b05", "d20"});
  EXPECT_TRUE(out.handed_over);
  // The count covers the wholesale purchase rows alone: six deliveries with two rows each. The two
  // retail purchases and six sales also reach the state file, which makes 20 records, but they are
  // not in this number.
  EXPECT_EQ(out.rows, 12);
  EXPECT_EQ(out.text, "");
  EXPECT_EQ(out.line22, "Processing report... Please wait");
  EXPECT_EQ(out.line23, "") << "no zero-activity record";

  // The sections come in a fixed order: wholesale purchases, retail purchases, sales. The two
  // kinds of purchase records give the place in full, while sales records cut it to 20 characters,
  // "Sault Sainte Marie T", and add the suffix to the company's name. Purchases are filed per
  // component, so 5600 and 1400 gallons of one delivery are two records, and its sale is one
  // record of 7000. Field 33 holds the gallons, without separators and with a leading minus where
  // negative.
  expect_state_file(
      lines_of(db.dir() + "/month.txt"),
      {
          // Wholesale purchases.
          "MI*A*O*BL*11302026*1*160**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
          "Wolverine Tank Lines Inc*381234567*410001*11032026*J_***Sault Sainte Marie Township*"
          "MI*******Sault Sainte Marie Township*MI****5600**20270105000000",
          "MI*A*O*BL*11302026*1*B99**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
          "Wolverine Tank Lines Inc*381234567*410001*11032026*J_***Sault Sainte Marie Township*"
          "MI*******Sault Sainte Marie Township*MI****1400**20270105000000",
          "MI*A*O*BL*11302026*2B*228**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
          "**410002*11052026*J_***Sault Sainte Marie Township*"
          "MI*******Sault Sainte Marie Township*MI****2400**20270105000000",
          "MI*A*O*BL*11302026*2B*D99**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
          "**410002*11052026*J_***Sault Sainte Marie Township*"
          "MI*******Sault Sainte Marie Township*MI****-101**20270105000000",
          "MI*A*O*BL*11302026*1*160**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
          "Ottawa Bulk Haulers LLC*382987654*410004*11122026*J_***Sault Sainte Marie Township*"
          "MI*******Sault Sainte Marie Township*MI****1000**20270105000000",
          "MI*A*O*BL*11302026*1*B99**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
          "Ottawa Bulk Haulers LLC*382987654*410004*11122026*J_***Sault Sainte Marie Township*"
          "MI*******Sault Sainte Marie Township*MI****250**20270105000000",
          "MI*A*O*BL*11302026*2B*228**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
          "Wolverine Tank Lines Inc*381234567*410005*11172026*J_***Sault Sainte Marie Township*"
          "MI*******Sault Sainte Marie Township*MI****600000**20270105000000",
          "MI*A*O*BL*11302026*2B*228**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
          "Wolverine Tank Lines Inc*381234567*410005*11172026*J_***Sault Sainte Marie Township*"
          "MI*******Sault Sainte Marie Township*MI****500000**20270105000000",
          "MI*A*O*BL*11302026*2B*228**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
          "Wolverine Tank Lines Inc*381234567*410006*11192026*J_***Sault Sainte Marie Township*"
          "MI*******Sault Sainte Marie Township*MI****30**20270105000000",
          "MI*A*O*BL*11302026*2B*228**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
          "Wolverine Tank Lines Inc*381234567*410006*11192026*J_***Sault Sainte Marie Township*"
          "MI*******Sault Sainte Marie Township*MI****20**20270105000000",
          "MI*A*O*BL*11302026*2B*228**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
          "Wolverine Tank Lines Inc*381234567*410007*11202026*J_***Sault Sainte Marie Township*"
          "MI*******Sault Sainte Marie Township*MI****40**20270105000000",
          "MI*A*O*BL*11302026*2B*228**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
          "Wolverine Tank Lines Inc*381234567*410007*11202026*J_***Sault Sainte Marie Township*"
          "MI*******Sault Sainte Marie Township*MI****60**20270105000000",
          // Retail purchases.
          "MI*A*O*BL*11302026*1*160**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
          "Ottawa Bulk Haulers LLC*382987654*410008*11202026*J_***Sault Sainte Marie Township*"
          "MI*******Sault Sainte Marie Township*MI****3200**20270105000000",
          "MI*A*O*BL*11302026*1*B99**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
          "Ottawa Bulk Haulers LLC*382987654*410008*11202026*J_***Sault Sainte Marie Township*"
          "MI*******Sault Sainte Marie Township*MI****800**20270105000000",
          // Sales.
          "MI*A*O*BL*11302026*5*B05**382719034*BLN-004417*Lakeshore Fuel Co BULK STORAGE*"
          "382719034*Wolverine Tank Lines Inc*381234567*410001*11032026*J_***"
          "Sault Sainte Marie T*MI*******Sault Sainte Marie T*MI****7000**20270105000000",
          "MI*A*O*BL*11302026*5*B20**382719034*BLN-004417*Lakeshore Fuel Co BULK STORAGE*"
          "382719034*Ottawa Bulk Haulers LLC*382987654*410004*11122026*J_***"
          "Sault Sainte Marie T*MI*******Sault Sainte Marie T*MI****1250**20270105000000",
          "MI*A*O*BL*11302026*6F*D20**382719034*BLN-004417*Lakeshore Fuel Co BULK STORAGE*"
          "382719034*Wolverine Tank Lines Inc*381234567*410005*11172026*J_***"
          "Sault Sainte Marie T*MI*******Sault Sainte Marie T*MI****150000**20270105000000",
          "MI*A*O*BL*11302026*5*B05**382719034*BLN-004417*Lakeshore Fuel Co BULK STORAGE*"
          "382719034*Wolverine Tank Lines Inc*381234567*410006*11192026*J_***"
          "Sault Sainte Marie T*MI*******Sault Sainte Marie T*MI****50**20270105000000",
          "MI*A*O*BL*11302026*5*B05**382719034*BLN-004417*Lakeshore Fuel Co BULK STORAGE*"
          "382719034*Wolverine Tank Lines Inc*381234567*410007*11202026*J_***"
          "Sault Sainte Marie T*MI*******Sault Sainte Marie T*MI****100**20270105000000",
          "MI*A*O*BL*11302026*5*B20**382719034*BLN-004417*Lakeshore Fuel Co BULK STORAGE*"
          "382719034*Ottawa Bulk Haulers LLC*382987654*410008*11202026*J_***"
          "Sault Sainte Marie T*MI*******Sault Sainte Marie T*MI****4000**20270105000000",
      });

  // The printed schedule shows the same deliveries in the same order as the state file but from
  // other data: ids keep their hyphen where they have one, the name in column 1 is cut to 12
  // characters, and the places are the real origin and destination instead of the one place
  // repeated in each state record.
  std::vector<std::string> printed = page_header(1, "11/2026", kCompanyName);
  // Gallons fill seven characters, at columns 150 and 165. The mask has room for five digits with
  // the comma and sign, so the rows of 600000 and 500000 gallons print as asterisks here although
  // the state file carries them in full. Rows whose delivery has no carrier leave columns 1 and 16
  // blank, and their text begins at column 30.
  append(printed, {
                      at({{1, "Wolverine Ta"},
                          {16, "38-1234567"},
                          {30, "J"},
                          {34, "Muskegon MI"},
                          {54, "Zeeland MI"},
                          {74, "Great Lakes Refining LLC"},
                          {105, "38-2214567"},
                          {120, "11/03/2026"},
                          {130, "     410001"},
                          {150, "  5,600"},
                          {165, "  5,600"}}),
                      at({{1, "Wolverine Ta"},
                          {16, "38-1234567"},
                          {30, "J"},
                          {34, "Muskegon MI"},
                          {54, "Zeeland MI"},
                          {74, "Hoosier Biofuels Inc"},
                          {105, "351234987"},
                          {120, "11/03/2026"},
                          {130, "     410001"},
                          {150, "  1,400"},
                          {165, "  1,400"}}),
                      at({{30, "J"},
                          {34, "Whiting IN"},
                          {54, "Hudsonville MI"},
                          {74, "Great Lakes Refining LLC"},
                          {105, "38-2214567"},
                          {120, "11/05/2026"},
                          {130, "     410002"},
                          {150, "  2,400"},
                          {165, "  2,400"}}),
                      at({{30, "J"},
                          {34, "Whiting IN"},
                          {54, "Hudsonville MI"},
                          {74, "Hoosier Biofuels Inc"},
                          {105, "351234987"},
                          {120, "11/05/2026"},
                          {130, "     410002"},
                          {150, "   -101"},
                          {165, "   -101"}}),
                      at({{1, "Ottawa Bulk"},
                          {16, "382987654"},
                          {30, "J"},
                          {34, "Muskegon MI"},
                          {54, "Zeeland MI"},
                          {74, "Great Lakes Refining LLC"},
                          {105, "38-2214567"},
                          {120, "11/12/2026"},
                          {130, "     410004"},
                          {150, "  1,000"},
                          {165, "  1,000"}}),
                      at({{1, "Ottawa Bulk"},
                          {16, "382987654"},
                          {30, "J"},
                          {34, "Muskegon MI"},
                          {54, "Zeeland MI"},
                          {74, "Hoosier Biofuels Inc"},
                          {105, "351234987"},
                          {120, "11/12/2026"},
                          {130, "     410004"},
                          {150, "    250"},
                          {165, "    250"}}),
                      at({{1, "Wolverine Ta"},
                          {16, "38-1234567"},
                          {30, "J"},
                          {34, "Muskegon MI"},
                          {54, "Hudsonville MI"},
                          {74, "Great Lakes Refining LLC"},
                          {105, "38-2214567"},
                          {120, "11/17/2026"},
                          {130, "     410005"},
                          {150, "*******"},
                          {165, "*******"}}),
                      at({{1, "Wolverine Ta"},
                          {16, "38-1234567"},
                          {30, "J"},
                          {34, "Muskegon MI"},
                          {54, "Hudsonville MI"},
                          {74, "Hoosier Biofuels Inc"},
                          {105, "351234987"},
                          {120, "11/17/2026"},
                          {130, "     410005"},
                          {150, "*******"},
                          {165, "*******"}}),
                      at({{1, "Wolverine Ta"},
                          {16, "38-1234567"},
                          {30, "J"},
                          {34, "Muskegon MI"},
                          {54, "Zeeland MI"},
                          {74, "Great Lakes Refining LLC"},
                          {105, "38-2214567"},
                          {120, "11/19/2026"},
                          {130, "     410006"},
                          {150, "     30"},
                          {165, "     30"}}),
                      at({{1, "Wolverine Ta"},
                          {16, "38-1234567"},
                          {30, "J"},
                          {34, "Muskegon MI"},
                          {54, "Zeeland MI"},
                          {74, "Hoosier Biofuels Inc"},
                          {105, "351234987"},
                          {120, "11/19/2026"},
                          {130, "     410006"},
                          {150, "     20"},
                          {165, "     20"}}),
                      at({{1, "Wolverine Ta"},
                          {16, "38-1234567"},
                          {30, "J"},
                          {34, "Muskegon MI"},
                          {54, "Hudsonville MI"},
                          {74, "Great Lakes Refining LLC"},
                          {105, "38-2214567"},
                          {120, "11/20/2026"},
                          {130, "     410007"},
                          {150, "     40"},
                          {165, "     40"}}),
                      at({{1, "Wolverine Ta"},
                          {16, "38-1234567"},
                          {30, "J"},
                          {34, "Muskegon MI"},
                          {54, "Hudsonville MI"},
                          {74, "Hoosier Biofuels Inc"},
                          {105, "351234987"},
                          {120, "11/20/2026"},
                          {130, "     410007"},
                          {150, "     60"},
                          {165, "     60"}}),
                      // Retail purchases.
                      at({{1, "Ottawa Bulk"},
                          {16, "382987654"},
                          {30, "J"},
                          {34, "Muskegon MI"},
                          {54, "Holland MI"},
                          {74, "Great Lakes Refining LLC"},
                          {105, "38-2214567"},
                          {120, "11/20/2026"},
                          {130, "     410008"},
                          {150, "  3,200"},
                          {165, "  3,200"}}),
                      at({{1, "Ottawa Bulk"},
                          {16, "382987654"},
                          {30, "J"},
                          {34, "Muskegon MI"},
                          {54, "Holland MI"},
                          {74, "Hoosier Biofuels Inc"},
                          {105, "351234987"},
                          {120, "11/20/2026"},
                          {130, "     410008"},
                          {150, "    800"},
                          {165, "    800"}}),
                  });
  // The fourteen purchase rows add up to 1,114,699 gallons, one digit more than the total's mask
  // "###,###" can hold, hence the asterisks. The total includes the rows that were themselves too
  // large to print, and the -101 is subtracted.
  append(printed, total_block("Total Purchases:", "*******"));
  // Two empty lines part the purchases total from the first sale. Together with the three lines of
  // the total block they fix the offsets that the gallons test below uses to find its sales lines.
  append(printed, {"", ""});
  append(printed, {
                      at({{1, "Wolverine Ta"},
                          {16, "38-1234567"},
                          {30, "J"},
                          {74, "Ottawa Farms Cooperative"},
                          {120, "11/03/2026"},
                          {130, "     410001"},
                          {150, "  7,000"},
                          {165, "  7,000"}}),
                      at({{1, "Ottawa Bulk"},
                          {16, "382987654"},
                          {30, "J"},
                          {74, "Ottawa Farms Cooperative"},
                          {120, "11/12/2026"},
                          {130, "     410004"},
                          {150, "  1,250"},
                          {165, "  1,250"}}),
                      at({{1, "Wolverine Ta"},
                          {16, "38-1234567"},
                          {30, "J"},
                          {74, "Pieter VanderMolen"},
                          {120, "11/17/2026"},
                          {130, "     410005"},
                          {150, "*******"},
                          {165, "*******"}}),
                      at({{1, "Wolverine Ta"},
                          {16, "38-1234567"},
                          {30, "J"},
                          {74, "Ottawa Farms Cooperative"},
                          {120, "11/19/2026"},
                          {130, "     410006"},
                          {150, "     50"},
                          {165, "     50"}}),
                      at({{1, "Wolverine Ta"},
                          {16, "38-1234567"},
                          {30, "J"},
                          {74, "Pieter VanderMolen"},
                          {120, "11/20/2026"},
                          {130, "     410007"},
                          {150, "    100"},
                          {165, "    100"}}),
                      at({{1, "Ottawa Bulk"},
                          {16, "382987654"},
                          {30, "J"},
                          {74, "Retail Sale"},
                          {120, "11/20/2026"},
                          {130, "     410008"},
                          {150, "  4,000"},
                          {165, "  4,000"}}),
                  });
  // 7,000 + 1,250 + 150,000 + 50 + 100 + 4,000 = 162,400. The total fits its six-digit mask
  // although the sale of 150,000 gallons did not fit the narrower mask of a row.
  append(printed, total_block("Total Sales:", "162,400"));
  // The text built so far is 42 lines: 14 of header, 14 purchases, 3 of total, 2 empty, 6 sales
  // and 3 of total. filled() adds the seven empty lines that complete the page of 49.
  expect_printed(out.printed, filled(printed));
}

// December 2026: the one wholesale delivery is no blend of ours, but the
// Holland store took a blend. The state file begins with the zero-activity
// record; the retail and sales records after it carry the company's name
// and place; the printed schedule is complete all the same.
TEST_P(RunOutputs, AMonthWithoutWholesaleActivity) {
  // Delivery 420001 holds product 111 alone and must leave no trace in either output. Delivery
  // 420002 supplies the two retail purchase components, 3200 and 800, and the one sale of 4000.
  add({
      {420001, "2026-12-02", 1001, "C", 6001, 111, {{111, 5001, "4000"}}, "4000"},
      {420002, "2026-12-03", 2, "I", 6001, 112, {{101, 5001, "3200"}, {103, 5002, "800"}}, "4000"},
  });
  Outputs out = run({"zero.txt", "12/01/2026", "12/31/2026", "B05", "B20", "D05", "D20"});
  // Zero although two retail purchase records follow in the file: only wholesale rows count, and
  // their absence is what calls for the zero-activity record.
  EXPECT_EQ(out.rows, 0);
  EXPECT_EQ(out.line23, "Zero activity record has been created");
  EXPECT_EQ(out.line22, "Processing report... Please wait");

  // The zero-activity record has the field layout of the others, so its asterisks must be counted
  // with care: 17 of them stand between the date in field 16 and the 0, which puts the 0 in field
  // 33, the place of the gallons. The date is the last day of the period, as there is no delivery
  // to take one from, the product code is 000, and the company's name is left empty.
  expect_state_file(
      lines_of(db.dir() + "/zero.txt"),
      {
          "MI*A*O*BL*12312026*1*000**382719034*BLN-004417**382719034****12312026*"
          "***************"
          "*0**20270105000000",
          "MI*A*O*BL*12312026*1*160**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
          "Wolverine Tank Lines Inc*381234567*420002*12032026*J_***Sault Sainte Marie Township*"
          "MI*******Sault Sainte Marie Township*MI****3200**20270105000000",
          "MI*A*O*BL*12312026*1*B99**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
          "Wolverine Tank Lines Inc*381234567*420002*12032026*J_***Sault Sainte Marie Township*"
          "MI*******Sault Sainte Marie Township*MI****800**20270105000000",
          "MI*A*O*BL*12312026*5*B20**382719034*BLN-004417*Lakeshore Fuel Co BULK STORAGE*"
          "382719034*Wolverine Tank Lines Inc*381234567*420002*12032026*J_***"
          "Sault Sainte Marie T*MI*******Sault Sainte Marie T*MI****4000**20270105000000",
      });

  // The zero-activity record exists in the state file only. The printed page has no line for it
  // and begins directly with the retail purchases.
  std::vector<std::string> printed = page_header(1, "12/2026", kCompanyName);
  append(printed, {
                      at({{1, "Wolverine Ta"},
                          {16, "38-1234567"},
                          {30, "J"},
                          {34, "Muskegon MI"},
                          {54, "Holland MI"},
                          {74, "Great Lakes Refining LLC"},
                          {105, "38-2214567"},
                          {120, "12/03/2026"},
                          {130, "     420002"},
                          {150, "  3,200"},
                          {165, "  3,200"}}),
                      at({{1, "Wolverine Ta"},
                          {16, "38-1234567"},
                          {30, "J"},
                          {34, "Muskegon MI"},
                          {54, "Holland MI"},
                          {74, "Hoosier Biofuels Inc"},
                          {105, "351234987"},
                          {120, "12/03/2026"},
                          {130, "     420002"},
                          {150, "    800"},
                          {165, "    800"}}),
                  });
  // 3,200 + 800, the retail purchases alone. The 4000 gallons of the wholesale delivery that is
  // left out would have doubled it.
  append(printed, total_block("Total Purchases:", "  4,000"));
  append(printed, {"", ""});
  append(printed, {at({{1, "Wolverine Ta"},
                       {16, "38-1234567"},
                       {30, "J"},
                       {74, "Retail Sale"},
                       {120, "12/03/2026"},
                       {130, "     420002"},
                       {150, "  4,000"},
                       {165, "  4,000"}})});
  append(printed, total_block("Total Sales:", "  4,000"));
  expect_printed(out.printed, filled(printed));
}

// The gallons of one delivery in each kind of line: two wholesale lines,
// two retail lines and one sales line of the same value, as the printed
// mask "---,--#" and the state file's masks write it.
TEST_P(RunOutputs, GallonsAsPrintedAndFiled) {
  // Each figure is rounded by itself from the stored gallons, and the totals are sums of unrounded
  // values. With 0.4 every row prints blank, yet four rows make 1.6 and print 2, and two sales
  // make 0.8 and print 1. With 7.5 the rows print 8 but the total is 30, not 32. With 99999.49 a
  // row prints 99,999 and four of them 399,998. Halves round away from zero: -250.50 becomes -251.
  struct Case {
    const char* gallons;
    const char* printed;    // "---,--#"
    // The two state masks part ways only near zero: 0 and 0.4 are written "0" in a wholesale
    // record and as an empty field in the others, and -0.4 is empty in both. A NULL is neither of
    // these; it fills the field with nine blanks.
    const char* wholesale;  // field 33 of a wholesale record
    const char* retail;     // and of retail purchase and sales records
    const char* purchases;  // total of four lines, "###,###"
    const char* sales;      // total of two
  } cases[] = {
      {"0", "       ", "0", "", "       ", "       "},
      {"0.4", "       ", "0", "", "      2", "      1"},
      // No gallon and no sign: the state file's field is empty.
      {"-0.4", "       ", "", "", "     -2", "     -1"},
      {"7.5", "      8", "8", "8", "     30", "     15"},
      {"-250.50", "   -251", "-251", "-251", " -1,002", "   -501"},
      {"99999.49", " 99,999", "99999", "99999", "399,998", "199,999"},
      {"123456", "*******", "123456", "123456", "493,824", "246,912"},
      // Eight digits: no leading zero in a wholesale record either.
      {"85847966", "*******", "85847966", "85847966", "*******", "*******"},
      {"NULL", "       ", "         ", "         ", "       ", "       "},
  };
  // Each case takes a month of its own and its own block of ten delivery numbers. The deliveries
  // of earlier passes then lie outside the period being run and cannot add to its records or
  // totals.
  int month = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("gallons ") + c.gallons);
    ++month;
    // Pads the month to two digits: 100 + 3 is "103", and without its first character "03". This
    // works up to month 99, but the dates limit the table to twelve cases. The 28th as last day is
    // valid in each month.
    const std::string mm = std::to_string(100 + month).substr(1);
    const int w = 430000 + month * 10, r = w + 1;
    // The two lines of a delivery agree in product, supplier and gallons and differ only in the
    // last value, "1" and "2". That difference keeps them apart; identical lines would fold into
    // one row, and the counts and totals below would no longer hold.
    add({
        {w,
         "2026-" + mm + "-10",
         1001,
         "C",
         6001,
         112,
         {{101, 5001, c.gallons, 0, "1"}, {101, 5001, c.gallons, 0, "2"}},
         c.gallons},
        {r,
         "2026-" + mm + "-11",
         2,
         "I",
         6001,
         112,
         {{101, 5001, c.gallons, 0, "1"}, {101, 5001, c.gallons, 0, "2"}},
         c.gallons},
    });
    Outputs out = run({"g.txt", mm + "/01/2026", mm + "/28/2026", "B05", "B20", "D05", "D20"});
    std::vector<std::string> state = lines_of(db.dir() + "/g.txt");
    // Two wholesale purchases, two retail purchases and two sales. A hard assertion, because the
    // records are picked by index below, and because it shows that a run starts g.txt afresh
    // instead of adding to the records of the pass before.
    ASSERT_EQ(state.size(), 6u);
    ASSERT_GE(out.printed.size(), 14u + 12u);

    // Steps past 32 asterisks, so that the position lands on the first character of field 33, and
    // takes the text up to the next asterisk. Two asterisks in a row give an empty string, which
    // the table expects for some cases. The record must have at least 32 asterisks.
    auto field33 = [](const std::string& record) {
      size_t at = 0;
      for (int n = 1; n < 33; ++n) at = record.find('*', at) + 1;
      return record.substr(at, record.find('*', at) - at);
    };
    // The records are in section order, so the first two are wholesale and the other four, retail
    // purchases and sales, share the second mask.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(field33(state[size_t(i)]), c.wholesale);
    for (int i = 2; i < 6; ++i) EXPECT_EQ(field33(state[size_t(i)]), c.retail);

    const size_t body = 14;  // the first line after the page header
    // Counted from the first line after the header: 0 to 3 are the purchases, 4 to 6 the total
    // block, 7 and 8 empty, 9 and 10 the sales and 11 to 13 their total block. If the layout
    // between the sections changes, these offsets and the two below move with it.
    for (size_t i : {body, body + 1, body + 2, body + 3, body + 9, body + 10}) {
      SCOPED_TRACE("printed line " + std::to_string(i + 1));
      const std::string& l = out.printed[i];
      // The last gallons column starts at 165 and is seven wide, so a line ends at 171. The length
      // must hold even when the gallons print as blanks, which means that trailing blanks are
      // kept. It also makes the substr calls below stay inside the line.
      ASSERT_EQ(l.size(), 171u) << l;
      // Columns count from 1 and substr from 0, so column 150 is offset 149 and column 165 is
      // offset 164.
      EXPECT_EQ(l.substr(149, 7), c.printed);
      EXPECT_EQ(l.substr(164, 7), c.printed);
    }
    EXPECT_EQ(out.printed[body + 6],
              at({{130, "Total Purchases:"}, {150, c.purchases}, {165, c.purchases}}));
    EXPECT_EQ(out.printed[body + 13], at({{130, "Total Sales:"}, {150, c.sales}, {165, c.sales}}));
  }
}

// Gallons that another program stored with more decimals than the column's
// two: 10.495 and 10.499 are both 10.50 as DECIMAL(13,2). PostgreSQL rounds
// them when they are stored, SQLite keeps them as they came; the run
// compares them at the column's scale on both, so that two balance lines
// that differ in nothing else fold into one row (DISTINCT), and the files
// are the same on either backend: one wholesale record and line, not two.
TEST_P(RunOutputs, GallonsStoredWithMoreDecimalsFoldAsOnEitherBackend) {
  // The two lines of product 101 agree in all but gallons, and those become equal only once
  // rounded to two decimals. The line of product 103 differs in product and supplier and stays a
  // row of its own.
  add({{430001,
        "2026-11-10",
        1001,
        "C",
        6001,
        112,
        {{101, 5001, "10.495", 1}, {101, 5001, "10.499", 1}, {103, 5002, "31.5", 2}},
        "41.99"}});
  Outputs out = run({"d.txt", "11/01/2026", "11/30/2026", "B05", "B20", "D05", "D20"});
  std::vector<std::string> state = lines_of(db.dir() + "/d.txt");
  // Two wholesale records (the folded diesel line and the biodiesel), one sale.
  ASSERT_EQ(state.size(), 3u) << text_of(db.dir() + "/d.txt");
  EXPECT_EQ(out.rows, 2);
  // The same walk as field33 above for a field of any number from 1: n - 1 asterisks are passed,
  // so field 1 starts at the beginning of the record.
  auto field = [](const std::string& record, int n) {
    size_t at = 0;
    for (int i = 1; i < n; ++i) at = record.find('*', at) + 1;
    return record.substr(at, record.find('*', at) - at);
  };
  EXPECT_EQ(field(state[0], 33), "32");  // 31.50 of B100, first by the lifted product
  EXPECT_EQ(field(state[1], 33), "11");  // 10.50 of diesel
  const size_t body = 14;
  // The rows print 32 and 11, which would add up to 43, but the total below is 42, since it is
  // summed before rounding.
  EXPECT_EQ(out.printed[body].substr(149, 7), "     32");
  EXPECT_EQ(out.printed[body + 1].substr(149, 7), "     11");
  // 10.50 and 31.50: 42, where a second diesel line would have made it 52.
  EXPECT_EQ(out.printed[body + 4],
            at({{130, "Total Purchases:"}, {150, "     42"}, {165, "     42"}}));
}

// Forty wholesale lines: page 1 holds 35 of them after its header, page 2
// begins with an empty line in place of the printer command and carries
// the rest, the totals over both pages.
TEST_P(RunOutputs, PageBreakAfterThirtyFiveLines) {
  // Twenty deliveries of one day with two lines each. The lines have equal gallons and are kept
  // from folding by their last values, "100.10" and "99.90", which appear in neither expected
  // line.
  std::vector<Delivery> month;
  for (int i = 0; i < 20; ++i)
    month.push_back({440000 + i,
                     "2026-11-16",
                     1001,
                     "C",
                     6001,
                     112,
                     {{101, 5001, "100", 0, "100.10"}, {101, 5001, "100", 0, "99.90"}},
                     "200"});
  add(month);
  Outputs out = run({"p.txt", "11/01/2026", "11/30/2026", "B05", "B20", "D05", "D20"});
  EXPECT_EQ(out.rows, 40);
  ASSERT_EQ(out.printed.size(), 2u * 49u) << "two pages, filled out";

  // Both lines of a delivery print alike, so one text per delivery number serves for the two. The
  // number is set behind five blanks, as in the fixed texts above.
  auto line = [](int invoice) {
    return at({{1, "Wolverine Ta"},
               {16, "38-1234567"},
               {30, "J"},
               {34, "Muskegon MI"},
               {54, "Zeeland MI"},
               {74, "Great Lakes Refining LLC"},
               {105, "38-2214567"},
               {120, "11/16/2026"},
               {130, "     " + std::to_string(invoice)},
               {150, "    100"},
               {165, "    100"}});
  };
  // A sales line has no origin, destination or supplier id, so the columns 34, 54 and 105 stay
  // blank, and it carries the whole 200 gallons of the delivery.
  auto sale = [](int invoice) {
    return at({{1, "Wolverine Ta"},
               {16, "38-1234567"},
               {30, "J"},
               {74, "Ottawa Farms Cooperative"},
               {120, "11/16/2026"},
               {130, "     " + std::to_string(invoice)},
               {150, "    200"},
               {165, "    200"}});
  };
  std::vector<std::string> expected = page_header(1, "11/2026", kCompanyName);
  // n / 2 gives each delivery number twice. Rows 34 and 35 both belong to 440017, so the page
  // break falls between the two lines of one delivery. With 14 header lines and 35 rows, page 1 is
  // exactly 49 lines and needs no filling.
  for (int n = 0; n < 35; ++n) expected.push_back(line(440000 + n / 2));
  append(expected, page_header(2, "11/2026", kCompanyName));
  for (int n = 35; n < 40; ++n) expected.push_back(line(440000 + n / 2));
  // 40 rows of 100 gallons, counted across the break. Page 1 has no subtotal, and the sales total
  // of 20 times 200 comes to the same figure.
  append(expected, total_block("Total Purchases:", "  4,000"));
  append(expected, {"", ""});
  for (int i = 0; i < 20; ++i) expected.push_back(sale(440000 + i));
  append(expected, total_block("Total Sales:", "  4,000"));
  // Page 2 holds 14 lines of header, 5 purchases, 3 of total, 2 empty, 20 sales and 3 of total, 47
  // in all, so filled() adds two.
  expect_printed(out.printed, filled(expected));

  std::vector<std::string> state = lines_of(db.dir() + "/p.txt");
  EXPECT_EQ(state.size(), 60u) << "the state file has no pages: 40 purchases, 20 sales";
}

// Runs each TEST_P above once per backend, against the same expected texts, so a difference
// between the databases shows as a failure under that backend's name. StateFedId is a plain TEST
// that needs no database and runs once.
INSTANTIATE_TEST_SUITE_P(Backends, RunOutputs, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
}  // namespace bdsched::testing
