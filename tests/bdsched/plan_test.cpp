// The plans of bdsched's selects on a database whose statistics are
// gathered, as a user's maintenance (ANALYZE, VACUUM ANALYZE) leaves it:
// every select starts from the period's rows (the ladings by date for the
// wholesale purchases, the deliveries by date, or by a range of their
// numbers, for the others) and reaches
// the other tables by their keys, never by a scan of a movement table or an
// automatic index on one, whatever the statistics say. A run on such a
// database writes the same files as one on a database without statistics.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "bdsched/bdsched.h"
#include "bdsched/bdsched_fixture.h"
#include "month.h"
#include "schema/schema.h"
#include "sql/translate.h"

namespace bdsched::testing {
namespace {

// One line of SQLite's EXPLAIN QUERY PLAN.
struct PlanLine {
  int id = 0;
  int parent = 0;
  std::string detail;
};

// The plan SQLite makes for `sql` (the suite's dialect) on the file at
// `path`, read through a connection of its own, so that the statistics in
// the file are read afresh.
std::vector<PlanLine> sqlite_plan(const std::string& path, const char* sql) {
  std::vector<PlanLine> plan;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return plan;
  }
  const std::string text =
      "EXPLAIN QUERY PLAN " + rt::sql::translate(sql, rt::sql::Dialect::SQLite).text;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, text.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot explain the select: " << sqlite3_errmsg(db) << "\n" << text;
  } else {
    while (sqlite3_step(st) == SQLITE_ROW)
      plan.push_back({sqlite3_column_int(st, 0), sqlite3_column_int(st, 1),
                      reinterpret_cast<const char*>(sqlite3_column_text(st, 3))});
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return plan;
}

std::string shown(const std::vector<PlanLine>& plan) {
  std::string s;
  for (const PlanLine& l : plan) s += "  " + std::to_string(l.parent) + " " + l.detail + "\n";
  return s;
}

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// The tables that grow with every month the database holds.
const char* const kMovementTables[] = {"fm_lading", "fm_mv_bal", "fm_delivery", "fm_delvr_d",
                                       "fm_movement"};

// The outer loop of a plan: its first table read at the top level (a
// subquery materialized first, such as the carrier's, stands apart), which
// must be `driving` (a table and the index it is read by); and no movement
// table read whole or through an automatic index anywhere.
void expect_driven_by(const std::vector<PlanLine>& plan, const std::string& driving,
                      const std::string& what) {
  SCOPED_TRACE(what + ":\n" + shown(plan));
  const PlanLine* outer = nullptr;
  for (const PlanLine& l : plan)
    if (l.parent == 0 && (starts_with(l.detail, "SCAN ") || starts_with(l.detail, "SEARCH "))) {
      outer = &l;
      break;
    }
  ASSERT_NE(outer, nullptr) << "no table read at the top";
  EXPECT_TRUE(starts_with(outer->detail, "SEARCH " + driving.substr(0, driving.find(' '))) &&
              outer->detail.find(driving.substr(driving.find(' ') + 1)) != std::string::npos)
      << "starts from " << outer->detail << ", not from " << driving;
  for (const PlanLine& l : plan)
    for (const char* t : kMovementTables) {
      const std::string table = t;
      EXPECT_FALSE(starts_with(l.detail, "SCAN " + table)) << l.detail;
      EXPECT_FALSE(starts_with(l.detail, "SEARCH " + table + " USING AUTOMATIC")) << l.detail;
    }
}

// Statistics in sqlite_stat1 as ANALYZE left them on two larger databases:
// a month of 1,000,000 deliveries, and a year of months of 50,000. Given
// such statistics, SQLite starts a select written without a fixed order
// from the terminals or the vendors and scans the balance lines or the
// deliveries whole.
struct Statistics {
  const char* name;
  const char* rows;
};
const Statistics kLargerDatabases[] = {
    {"a month of 1,000,000 deliveries",
     "('fm_mv_bal','fm_mv_bal_lading','1603011 2 2'),"
     "('fm_mv_bal','fm_mv_bal_delivery','1603011 2'),"
     "('fm_delivery','fm_delivery_movement','1000000 2'),"
     "('fm_delivery','fm_delivery_date','1000000 29412'),"
     "('fm_terminal','sqlite_autoindex_fm_terminal_1','12 1'),"
     "('fm_lading','fm_lading_date','1664838 47567'),"
     "('fm_lading','sqlite_autoindex_fm_lading_1','1664838 2 1'),"
     "('fm_movement',NULL,'833252'),"
     "('fm_delvr_d','fm_delvr_d_invoice','1049877 1'),"
     "('inv_bilmat','sqlite_autoindex_inv_bilmat_1','10 3 1'),"
     "('co_company_name',NULL,'1'),"
     "('sys_prft_ctr','sqlite_autoindex_sys_prft_ctr_1','25 1'),"
     "('sys_param',NULL,'2'),"
     "('ar_altname',NULL,'5000'),"
     "('p_vendor',NULL,'381'),"
     "('sys_zip','sqlite_autoindex_sys_zip_1','401 1'),"
     "('p_altname',NULL,'386'),"
     "('inv_header','inv_header_product','11 1')"},
    {"a year of months of 50,000 deliveries",
     "('fm_mv_bal','fm_mv_bal_lading','962940 2 2'),"
     "('fm_mv_bal','fm_mv_bal_delivery','962940 2'),"
     "('fm_delivery','fm_delivery_movement','600000 2'),"
     "('fm_delivery','fm_delivery_date','600000 1631'),"
     "('fm_terminal','sqlite_autoindex_fm_terminal_1','12 1'),"
     "('fm_lading','fm_lading_date','1001532 2715'),"
     "('fm_lading','sqlite_autoindex_fm_lading_1','1001532 3 1'),"
     "('fm_movement',NULL,'499860'),"
     "('fm_delvr_d','fm_delvr_d_invoice','630144 1'),"
     "('inv_bilmat','sqlite_autoindex_inv_bilmat_1','10 3 1'),"
     "('co_company_name',NULL,'1'),"
     "('sys_prft_ctr','sqlite_autoindex_sys_prft_ctr_1','25 1'),"
     "('sys_param',NULL,'2'),"
     "('ar_altname',NULL,'1250'),"
     "('p_vendor',NULL,'381'),"
     "('sys_zip','sqlite_autoindex_sys_zip_1','401 1'),"
     "('p_altname',NULL,'386'),"
     "('inv_header','inv_header_product','11 1')"},
};

class Plans : public BdschedTest {
 protected:
  Plans() : BdschedTest(/*company_rows=*/false) {}

  void load(const bench::MonthOptions& month) {
    std::string clear;
    for (const std::string& t : schema::table_names()) clear += "DELETE FROM " + t + ";\n";
    add(clear);
    add(bench::month_sql(month));
  }

  void expect_plans_from_the_period(const std::string& statistics) {
    // The URL of an SQLite database is "sqlite:" and its path.
    const std::string path = db.url().substr(db.url().find(':') + 1);
    expect_driven_by(sqlite_plan(path, kWsPurchase), "fm_lading INDEX fm_lading_date",
                     "the wholesale purchases, " + statistics);
    expect_driven_by(sqlite_plan(path, kRsPurchase), "fm_delivery INDEX fm_delivery_date",
                     "the retail purchases, " + statistics);
    expect_driven_by(sqlite_plan(path, kSales), "fm_delivery INDEX fm_delivery_date",
                     "the sales, " + statistics);
    expect_driven_by(sqlite_plan(path, kBlends), "fm_delivery INDEX fm_delivery_date",
                     "the blend deliveries, " + statistics);
    // Of a range of delivery numbers: by the deliveries' key.
    expect_driven_by(sqlite_plan(path, kRsPurchaseOfInvoices.c_str()),
                     "fm_delivery INTEGER PRIMARY KEY (rowid>? AND rowid<?)",
                     "the retail purchases of a range of deliveries, " + statistics);
    expect_driven_by(sqlite_plan(path, kSalesOfInvoices.c_str()),
                     "fm_delivery INTEGER PRIMARY KEY (rowid>? AND rowid<?)",
                     "the sales of a range of deliveries, " + statistics);
  }
};

TEST_P(Plans, TheSelectsStartFromThePeriodWhateverTheStatistics) {
  if (GetParam() != testdb::Backend::SQLite) GTEST_SKIP() << "EXPLAIN QUERY PLAN is SQLite's";
  load({.deliveries = 3000, .seed = 7});
  add("ANALYZE");
  expect_plans_from_the_period("as ANALYZE leaves the month");
  for (const Statistics& s : kLargerDatabases) {
    add("DELETE FROM sqlite_stat1; INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES " +
        std::string(s.rows));
    expect_plans_from_the_period("with the statistics of " + std::string(s.name));
  }
}

// The run on the month with its statistics gathered writes what the run
// without them writes.
TEST_P(Plans, AnAnalyzedDatabaseGivesTheSameFiles) {
  load({.deliveries = 2000, .seed = 8, .awkward = true});
  const Parameters p{"state.txt", "11/01/2026", "11/30/2026", "B05", "B20", "D05", "D20"};
  Outputs before = run(p);
  const std::string state_before = text_of(db.dir() + "/state.txt");
  ASSERT_GT(before.rows, 0);
  add("ANALYZE");
  if (GetParam() == testdb::Backend::SQLite)
    add("DELETE FROM sqlite_stat1; INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES " +
        std::string(kLargerDatabases[0].rows));
  db.connect();  // the statistics read anew
  // The month is filed by the first run: this one is a new original return.
  type_parameters(p);
  vt.keys("n");
  Outputs after = run_queued();
  EXPECT_EQ(after.rows, before.rows);
  EXPECT_EQ(text_of(db.dir() + "/state.txt"), state_before);
  EXPECT_EQ(after.printed_text, before.printed_text);
}

INSTANTIATE_TEST_SUITE_P(Backends, Plans, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
}  // namespace bdsched::testing
