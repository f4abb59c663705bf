// The differential test of bdsched's report run: seeded, generated months
// (bench/month.h) with the awkward cases in them, run through the program
// as a clerk runs it and through the reference, the row-by-row statements as
// the program first ran them (reference_run.h). The state file and the
// printed schedule must be the same, byte for byte, and so must the row
// count handed to the output menu. Each run is the first filing of its
// period (an original return run once), and its copy in the archive of
// filings and the digest the register keeps are the state file's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bdsched/bdsched_fixture.h"
#include "bdsched/filing_of_run.h"
#include "bdsched/reference_run.h"
#include "file/sha256.h"
#include "month.h"
#include "schema/schema.h"
#include "sql/sql.h"

namespace bdsched::testing {
namespace {

// Names the first line where two texts part, with both lines.
void expect_same_text(const std::string& actual, const std::string& expected,
                      const std::string& what) {
  if (actual == expected) return;
  size_t line = 1, start = 0;
  for (size_t i = 0; i < actual.size() && i < expected.size() && actual[i] == expected[i]; ++i)
    if (actual[i] == '\n') {
      ++line;
      start = i + 1;
    }
  auto line_at = [&](const std::string& s) {
    size_t end = s.find('\n', start);
    return start > s.size() ? std::string("(none)") : s.substr(start, end - start);
  };
  ADD_FAILURE() << what << " differs from the reference at line " << line << " (" << actual.size()
                << " bytes against " << expected.size() << ")\n"
                << "  program:   " << line_at(actual) << "\n"
                << "  reference: " << line_at(expected);
}

class Differential : public BdschedTest {
 protected:
  Differential() : BdschedTest(/*company_rows=*/false) {}

  // The run's copy in the archive and the register's digest and size are
  // those of the state file it wrote.
  void expect_filed_as(const std::string& state) {
    ASSERT_NE(mv_filing.archive_copy(), "");
    expect_same_text(text_of(mv_filing.archive_copy()), state, "the archive copy");
    rt::Sha256 digest;
    digest.update(state);
    rt::Char<64> sha;
    rt::Decimal<15, 0> size;
    rt::select_one("SELECT bdf_sha256, bdf_size FROM bd_filing WHERE bdf_number = ?",
                   rt::args(mv_filing.row().bdf_number), rt::into(sha, size));
    EXPECT_EQ(sha.clipped(), digest.hex());
    EXPECT_EQ(size.to_text(), std::to_string(state.size()));
  }

  void load(const bench::MonthOptions& month) {
    std::string clear;
    for (const std::string& t : schema::table_names()) clear += "DELETE FROM " + t + ";\n";
    add(clear);
    add(bench::month_sql(month));
    add(stored_by_another_program());
  }

  // Two deliveries of the month as another program may have stored them:
  // diesel lines of 10.495 and 10.499 gallons on one lading, which are one
  // row at the columns' scale (10.50) on either backend, and gallons just
  // below zero (-0.4), which round to no gallon.
  static std::vector<Delivery> stored_by_another_program() {
    const std::string terminal = "T38MI3001";  // a terminal of the generated month
    return {{3900001,
             "2026-11-15",
             1001,
             "C",
             5041,
             112,
             {{101, 5001, "10.495", 1, "", terminal},
              {101, 5001, "10.499", 1, "", terminal},
              {103, 5002, "2.5", 2, "", terminal}},
             "13.49"},
            {3900002,
             "2026-11-16",
             1002,
             "C",
             5041,
             111,
             {{101, 5001, "5", 0, "", terminal}, {103, 5002, "-0.4", 0, "", terminal}},
             "-0.4"}};
  }
};

// The parameters a clerk types: a month and its codes, codes in lower case
// or entered twice, fields left empty (NULL), periods across the month's
// ends and one without any movement (the zero-activity record).
struct Case {
  bench::MonthOptions month;
  std::vector<Parameters> runs;
};

TEST_P(Differential, GeneratedMonthsGiveTheReferenceBytes) {
  const std::vector<Case> cases = {
      {{.deliveries = 400, .seed = 1, .awkward = true},
       {{"state.txt", "11/01/2026", "11/30/2026", "B05", "B20", "D05", "D20"},
        {"state.txt", "10/31/2026", "11/02/2026", "b05", "b20", "b05", "d20"}}},
      {{.deliveries = 300, .seed = 2, .awkward = true},
       {{"state.txt", "11/01/2026", "11/30/2026", "B20", "", "D05", "B20"},
        {"state.txt", "11/29/2026", "12/31/2026", "B05", "B20", "D05", "D20"}}},
      {{.deliveries = 300, .seed = 3, .awkward = true},
       {{"state.txt", "11/10/2026", "11/20/2026", "D20", "D05", "B20", "B05"},
        {"state.txt", "12/10/2026", "12/31/2026", "B05", "B20", "D05", "D20"}}},
      {{.deliveries = 400, .seed = 4, .awkward = false},
       {{"state.txt", "11/01/2026", "11/30/2026", "B05", "B20", "D05", "D20"}}},
  };
  for (const Case& c : cases) {
    load(c.month);
    for (const Parameters& p : c.runs) {
      SCOPED_TRACE("month of seed " + std::to_string(c.month.seed) + ", period " + p.begdate +
                   " to " + p.enddate + ", codes " + p.prod1 + " " + p.prod2 + " " + p.prod3 + " " +
                   p.prod4);
      // No earlier filing of the period: an original return run once.
      add("DELETE FROM bd_filing");
      Outputs out = run(p);
      ASSERT_TRUE(out.handed_over);
      const std::string state = text_of(db.dir() + "/" + p.path);
      expect_filed_as(state);
      // The parameters as the screen gave them to the program.
      const RecParm parm = mv_rec_parm;
      const std::string ref_state = db.dir() + "/reference-state.txt";
      const std::string ref_printed = db.dir() + "/reference-printed.txt";
      long ref_rows = reference::report_run(parm, ref_state, ref_printed);

      EXPECT_EQ(out.rows, ref_rows);
      expect_same_text(state, text_of(ref_state), "the state file");
      expect_same_text(out.printed_text, text_of(ref_printed), "the printed schedule");
      EXPECT_FALSE(state.empty());
    }
  }
}

// The retail purchases and the sales are read by ranges of the blend
// deliveries' numbers when those numbers follow each other, and by the
// period's dates when they lie far apart: the same month numbered either
// way gives the reference's bytes.
TEST_P(Differential, DeliveryNumbersFarApartGiveTheReferenceBytes) {
  load({.deliveries = 400, .seed = 6, .awkward = true});
  // 500 numbers between two deliveries of the month (3000001 is 3000500).
  add("UPDATE fm_delivery SET fmd_invoice = (fmd_invoice - 3000000) * 500 + 3000000;"
      "UPDATE fm_mv_bal SET fmmb_dv_nbr = (fmmb_dv_nbr - 3000000) * 500 + 3000000;"
      "UPDATE fm_delvr_d SET fmdd_invoice = (fmdd_invoice - 3000000) * 500 + 3000000;");
  const Parameters p{"state.txt", "11/01/2026", "11/30/2026", "B05", "B20", "D05", "D20"};
  Outputs out = run(p);
  ASSERT_TRUE(out.handed_over);
  const std::string state = text_of(db.dir() + "/state.txt");
  // Field 15 of the first record: a delivery numbered apart.
  size_t at = 0;
  for (int n = 1; n < 15; ++n) at = state.find('*', at) + 1;
  const long document = std::stol(state.substr(at, state.find('*', at) - at));
  EXPECT_EQ((document - 3000000) % 500, 0) << document;
  const RecParm parm = mv_rec_parm;
  const std::string ref_state = db.dir() + "/reference-state.txt";
  const std::string ref_printed = db.dir() + "/reference-printed.txt";
  EXPECT_EQ(out.rows, reference::report_run(parm, ref_state, ref_printed));
  expect_same_text(state, text_of(ref_state), "the state file");
  expect_same_text(out.printed_text, text_of(ref_printed), "the printed schedule");
}

// Two runs of the same month give the same files, and so does the same
// month on the other backend: the rows of one delivery come in a fixed
// order, whatever the engine; gallons stored with more decimals than two
// fold as they do on PostgreSQL.
TEST_P(Differential, TheSameMonthGivesTheSameFilesTwiceAndOnEitherBackend) {
  const bench::MonthOptions month{.deliveries = 300, .seed = 5, .awkward = true};
  const Parameters p{"state.txt", "11/01/2026", "11/30/2026", "B05", "B20", "D05", "D20"};
  load(month);
  Outputs first = run(p);
  const std::string first_state = text_of(db.dir() + "/state.txt");
  ASSERT_GT(first.rows, 0);
  // The deliveries stored by another program are in the files, once each.
  EXPECT_NE(first_state.find("*3900001*"), std::string::npos);
  EXPECT_NE(first_state.find("*3900002*"), std::string::npos);
  // The period is filed now: the second run, answered as a new original
  // return, writes the same bytes.
  type_parameters(p);
  vt.keys("n");
  Outputs second = run_queued();
  expect_same_text(text_of(db.dir() + "/state.txt"), first_state, "the second state file");
  expect_same_text(second.printed_text, first.printed_text, "the second printed schedule");

  if (GetParam() != testdb::Backend::Postgres) return;
  testdb::TestDatabase sqlite(testdb::Backend::SQLite);
  load(month);
  Outputs on_sqlite = run(p);
  expect_same_text(text_of(db.dir() + "/state.txt"), first_state, "the state file on SQLite");
  expect_same_text(on_sqlite.printed_text, first.printed_text, "the printed schedule on SQLite");
}

INSTANTIATE_TEST_SUITE_P(Backends, Differential, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
}  // namespace bdsched::testing
