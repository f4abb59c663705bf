// Tests of the schema, the demo data and dbinit on each backend: a temporary
// SQLite file, and a new database on the PostgreSQL test server when one is
// named, reached through DATABASE_URL. dbinit runs as the built program: it creates the
// tables, refuses a database that has them, replaces them on request and
// loads the demo month. The demo month's own properties are checked here
// (the company's place, the site parameters, descriptions longer than their
// fields, whole blend formulas); the programs' selects over it are tested
// through the programs (tests/bdsched, tests/dispmnt).
#include "schema/schema.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "error/check.h"
#include "sql/backend.h"
#include "sql/sql.h"
#include "support/shell.h"
#include "support/test_database.h"
#include "value/record.h"
#include "value/value.h"

namespace {

namespace fs = std::filesystem;

// Every table the two programs name.
const std::set<std::string> kTables = {
    "co_company_name", "sys_zip",    "sys_prft_ctr",  "sys_param",   "ar_altname", "p_altname",
    "p_vendor",        "inv_header", "inv_bilmat",    "inv_master",  "tx_use_g",   "fm_movement",
    "fm_terminal",     "fm_lading",  "fm_mv_bal",     "fm_delivery", "fm_delvr_d", "fm_tank",
    "rs_pumpcls",      "rs_pump",    "rs_pump_audit", "bd_filing"};

// --- running dbinit ------------------------------------------------------------

// Runs the built dbinit with `args`, fixed words of the test itself: its exit
// status, and its output and errors together in `out`.
testshell::Ran dbinit(const std::string& args) {
  return testshell::run(std::string("'") + DBINIT_PATH + "' " + args + " 2>&1");
}

class SchemaTest : public ::testing::TestWithParam<testdb::Backend> {
 protected:
  SchemaTest() : db_(GetParam(), testdb::Contents::Empty), file_(db_.dir() + "/dunmaris.db") {}
  void SetUp() override {
    // DATABASE_URL names the new database; on SQLite dbinit is to create
    // the file itself.
    rt::disconnect();
    if (!postgres()) fs::remove(file_);
  }

  bool postgres() const { return GetParam() == testdb::Backend::Postgres; }

  // dbinit runs in a process of its own: the test holds the database open
  // only between runs.
  void open() { ASSERT_EQ(rt::try_connect("dunmaris"), 0) << rt::sqlca.sqlerrm; }
  void close() { rt::disconnect(); }

  long long count(const std::string& table) {
    rt::Integer n;
    rt::select_one("SELECT COUNT(*) FROM " + table, {}, rt::into(n));
    return n.get();
  }

  rt::FaultTrap trap_;  // a failing statement fails the test instead of ending it
  testdb::TestDatabase db_;
  fs::path file_;  // the SQLite file
};

// --- the schema's text --------------------------------------------------------------

// What an upgrade creates for a missing table is the table's own statements:
// each statement of the schema belongs to exactly one table, and a table
// whose name begins another's takes none of the other's.
TEST(SchemaText, EachStatementBelongsToOneTable) {
  auto creates = [](std::string_view text) {
    size_t n = 0;
    for (size_t at = text.find("CREATE "); at != std::string_view::npos;
         at = text.find("CREATE ", at + 1))
      if (at == 0 || text[at - 1] == '\n') ++n;
    return n;
  };
  size_t owned = 0;
  for (const std::string& t : schema::table_names()) {
    std::string sql = schema::table_sql(t);
    EXPECT_EQ(sql.find("CREATE TABLE " + t + " ("), 0u) << t << ":\n" << sql;
    owned += creates(sql);
  }
  EXPECT_EQ(owned, creates(schema::tables_sql()));

  std::string pump = schema::table_sql("rs_pump");
  EXPECT_NE(pump.find("CREATE INDEX rs_pump_product ON rs_pump"), std::string::npos) << pump;
  EXPECT_EQ(pump.find("rs_pump_audit"), std::string::npos) << pump;
  std::string audit = schema::table_sql("rs_pump_audit");
  EXPECT_NE(audit.find("CREATE INDEX rs_pump_audit_pump ON rs_pump_audit"), std::string::npos)
      << audit;
}

// --- dbinit ----------------------------------------------------------------------

TEST_P(SchemaTest, DbinitCreatesEveryTableEmpty) {
  testshell::Ran r = dbinit("");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(std::set<std::string>(schema::table_names().begin(), schema::table_names().end()),
            kTables);
  open();
  for (const std::string& t : kTables) {
    EXPECT_TRUE(rt::backend().table_exists(t)) << t;
    EXPECT_EQ(count(t), 0) << t;
  }
}

TEST_P(SchemaTest, DbinitRefusesADatabaseWithTheTablesAndChangesNothing) {
  ASSERT_EQ(dbinit("").status, 0);
  open();
  rt::execute("INSERT INTO sys_zip (zip_code, city, state) VALUES ('49503', 'Grand Rapids', 'MI')");
  close();

  for (const char* args : {"", "--demo"}) {
    testshell::Ran r = dbinit(args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_NE(r.out.find("Nothing was changed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--replace"), std::string::npos) << r.out;
    open();
    EXPECT_EQ(count("sys_zip"), 1) << args;
    EXPECT_EQ(count("rs_pump"), 0) << args;  // no demo data slipped in
    close();
  }
}

TEST_P(SchemaTest, DbinitRefusesWhenOnlyOneOfTheTablesExists) {
  // A database that some other tool made, holding a pump table of its own.
  ASSERT_EQ(rt::try_connect("dunmaris", {.create = true}), 0) << rt::sqlca.sqlerrm;
  rt::execute("CREATE TABLE rs_pump (pump INTEGER)");
  rt::execute("INSERT INTO rs_pump (pump) VALUES (7)");
  close();

  testshell::Ran refused = dbinit("");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("rs_pump"), std::string::npos) << refused.out;
  open();
  EXPECT_FALSE(rt::backend().table_exists("sys_zip"));
  EXPECT_EQ(count("rs_pump"), 1);
  close();

  testshell::Ran replaced = dbinit("--replace");
  ASSERT_EQ(replaced.status, 0) << replaced.out;
  open();
  for (const std::string& t : kTables) EXPECT_TRUE(rt::backend().table_exists(t)) << t;
  EXPECT_EQ(count("rs_pump"), 0);
  // The pump table is the suite's now: its key columns are there.
  EXPECT_EQ(rt::try_execute("SELECT rspf_prft_ctr, rspf_pumpnum FROM rs_pump"), 0)
      << rt::sqlca.sqlerrm;
}

TEST_P(SchemaTest, DbinitReplaceDropsTheRowsAndRecreates) {
  ASSERT_EQ(dbinit("--demo").status, 0);
  open();
  ASSERT_GT(count("rs_pump"), 0);
  close();

  testshell::Ran r = dbinit("--replace");
  ASSERT_EQ(r.status, 0) << r.out;
  open();
  for (const std::string& t : kTables) EXPECT_EQ(count(t), 0) << t;
  close();

  // Replacing with the demo data loads it once, not on top of the old rows.
  ASSERT_EQ(dbinit("--demo").status, 1);
  ASSERT_EQ(dbinit("--replace --demo").status, 0);
  open();
  EXPECT_EQ(count("rs_pump"), 12);
}

TEST_P(SchemaTest, DbinitUpgradeAddsThePumpHistoryToAnOlderDatabaseAndKeepsItsRows) {
  // A site's database made before the pump history joined the suite.
  ASSERT_EQ(dbinit("--demo").status, 0);
  open();
  rt::execute("DROP TABLE rs_pump_audit");
  rt::execute("UPDATE rs_pump SET rspf_last_price = 2.9990 WHERE rspf_prft_ctr = 2");
  close();

  testshell::Ran refused = dbinit("");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("Run dbinit --upgrade to add the missing table (rs_pump_audit)"),
            std::string::npos)
      << refused.out;
  open();
  EXPECT_FALSE(rt::backend().table_exists("rs_pump_audit"));
  close();

  testshell::Ran upgraded = dbinit("--upgrade");
  ASSERT_EQ(upgraded.status, 0) << upgraded.out;
  EXPECT_NE(upgraded.out.find("added rs_pump_audit"), std::string::npos) << upgraded.out;
  open();
  EXPECT_TRUE(schema::missing_tables().empty());
  EXPECT_EQ(count("rs_pump"), 12) << "the pumps are kept";
  EXPECT_EQ(count("rs_pump_audit"), 0);
  rt::Integer changed;
  rt::select_one("SELECT COUNT(*) FROM rs_pump WHERE rspf_last_price = 2.9990", {},
                 rt::into(changed));
  EXPECT_EQ(changed.get(), 7) << "the site's own changes are kept";
  // The new table takes a history row, its time filled in by the database.
  rt::execute(
      "INSERT INTO rs_pump_audit (rspa_prft_ctr, rspa_pumpnum, rspa_action) VALUES (2, 1, 'add')");
  rt::Integer timed;
  rt::select_one("SELECT COUNT(*) FROM rs_pump_audit WHERE rspa_when IS NOT NULL", {},
                 rt::into(timed));
  EXPECT_EQ(timed.get(), 1);
  close();

  testshell::Ran again = dbinit("--upgrade");
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_NE(again.out.find("nothing to add"), std::string::npos) << again.out;
  open();
  EXPECT_EQ(count("rs_pump_audit"), 1) << "an upgrade with nothing to add changes nothing";
}

// A database made before the register of filings: the upgrade adds it, and
// the pumps, their history and the month stay as they were.
TEST_P(SchemaTest, DbinitUpgradeAddsTheRegisterOfFilingsAndKeepsEverythingElse) {
  ASSERT_EQ(dbinit("--demo").status, 0);
  open();
  rt::execute("DROP TABLE bd_filing");
  std::map<std::string, long> rows;
  for (const std::string& t : kTables)
    if (t != "bd_filing") rows[t] = count(t);
  close();

  testshell::Ran refused = dbinit("");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("Run dbinit --upgrade to add the missing table (bd_filing)"),
            std::string::npos)
      << refused.out;
  testshell::Ran upgraded = dbinit("--upgrade");
  ASSERT_EQ(upgraded.status, 0) << upgraded.out;
  EXPECT_NE(upgraded.out.find("added bd_filing"), std::string::npos) << upgraded.out;
  open();
  EXPECT_TRUE(schema::missing_tables().empty());
  for (const auto& [t, n] : rows) EXPECT_EQ(count(t), n) << t;
  EXPECT_EQ(count("bd_filing"), 0);
  // A row takes the time it was written from the database's clock; the
  // number is the key.
  const char* insert =
      "INSERT INTO bd_filing (bdf_number, bdf_type, bdf_how, bdf_outcome) "
      "VALUES (1, 'O', 'screen', 'written')";
  rt::execute(insert);
  rt::Integer timed;
  rt::select_one("SELECT COUNT(*) FROM bd_filing WHERE bdf_ended IS NOT NULL", {}, rt::into(timed));
  EXPECT_EQ(timed.get(), 1);
  EXPECT_EQ(rt::try_execute(insert), rt::err::kUnique);
}

TEST_P(SchemaTest, DbinitUpgradeOfAnEmptyDatabaseCreatesEveryTable) {
  testshell::Ran r = dbinit("--upgrade");
  ASSERT_EQ(r.status, 0) << r.out;
  open();
  for (const std::string& t : kTables) EXPECT_TRUE(rt::backend().table_exists(t)) << t;
}

TEST_P(SchemaTest, DbinitDemoLeavesRowsInEveryTable) {
  testshell::Ran r = dbinit("--demo");
  ASSERT_EQ(r.status, 0) << r.out;
  open();
  // The register of filings starts empty: no month of the demo is filed.
  for (const std::string& t : kTables) {
    if (t == "bd_filing")
      EXPECT_EQ(count(t), 0) << t;
    else
      EXPECT_GT(count(t), 0) << t;
  }
}

TEST_P(SchemaTest, DbinitHelpAndUnknownArguments) {
  struct Case {
    const char* args;
    int status;
    const char* text;
  };
  for (const Case& c :
       {Case{"--help", 0, "usage: dbinit"}, Case{"--version", 0, "dbinit (dunmaris) "},
        Case{"--drop", 2, "dbinit: unknown option \"--drop\"; \"dbinit --help\" shows the usage\n"},
        Case{"--demo dunmaris", 2, "dbinit: unexpected argument \"dunmaris\""},
        Case{"--upgrade --demo", 2, "dbinit: --upgrade cannot go with --demo; "},
        Case{"--replace --upgrade", 2, "dbinit: --upgrade cannot go with --replace; "}}) {
    testshell::Ran r = dbinit(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.out.find(c.text), std::string::npos) << c.args << ": " << r.out;
    if (!postgres()) {
      EXPECT_FALSE(fs::exists(file_)) << c.args << ": no database is touched";
    } else {
      open();
      EXPECT_TRUE(schema::existing_tables().empty()) << c.args << ": no database is touched";
      close();
    }
  }
}

TEST_P(SchemaTest, DbinitFailureGivesTheRuntimeReport) {
  if (postgres()) {
    // A database that does not exist on the server, reached with a password.
    std::string url = testdb::with_database(db_.url(), "nosuch_dunmaris") + "&password=s3cret";
    setenv("DATABASE_URL", url.c_str(), 1);
  } else {
    // A database where nothing can be created: a directory in place of the file.
    fs::create_directory(file_);
  }
  testshell::Ran r = dbinit("");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Program stopped in module"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("s3cret"), std::string::npos) << r.out;
}

TEST_P(SchemaTest, PumpAndCompanyColumnsStandInTheirOrderWithTheirTypes) {
  // The pump maintenance reads "rs_pump.*" and inserts without a column
  // list, and the schedule reads "co_company_name.*": both bind by position.
  struct Case {
    const char* table;
    std::vector<std::string> columns;  // "name TYPE", in table order
  };
  const Case cases[] = {
      {"rs_pump", {"rspf_prft_ctr SMALLINT",       "rspf_pumpnum SMALLINT",
                   "rspf_pumpseq SMALLINT",        "rspf_make CHAR(10)",
                   "rspf_model CHAR(10)",          "rspf_pos_xref CHAR(3)",
                   "rspf_uo_measure CHAR(5)",      "rspf_unit_fraction DECIMAL(13,2)",
                   "rspf_class CHAR(5)",           "rspf_cur_price DECIMAL(8,4)",
                   "rspf_serial_nbr CHAR(20)",     "rspf_prodlnk INTEGER",
                   "rspf_tank_nbr CHAR(5)",        "rspf_use_g CHAR(8)",
                   "rspf_roll_gal DECIMAL(17,2)",  "rspf_roll_dol DECIMAL(17,2)",
                   "rspf_last_gal DECIMAL(19,2)",  "rspf_last_dol DECIMAL(19,2)",
                   "rspf_last_price DECIMAL(8,4)", "rspf_blend CHAR(1)",
                   "rspf_blnd_pumpnum1 SMALLINT",  "rspf_blnd_pumpseq1 SMALLINT",
                   "rspf_blnd_perc1 SMALLINT",     "rspf_blnd_pumpnum2 SMALLINT",
                   "rspf_blnd_pumpseq2 SMALLINT",  "rspf_blnd_perc2 SMALLINT",
                   "rspf_blnd_pumpnum3 SMALLINT",  "rspf_blnd_pumpseq3 SMALLINT",
                   "rspf_blnd_perc3 SMALLINT"}},
      {"rs_pump_audit",
       {"rspa_when TIMESTAMP WITH TIME ZONE", "rspa_db_user CHAR(63)", "rspa_os_user CHAR(32)",
        "rspa_prft_ctr SMALLINT", "rspa_pumpnum SMALLINT", "rspa_action CHAR(6)",
        "rspa_column CHAR(18)", "rspa_old_value CHAR(30)", "rspa_new_value CHAR(30)"}},
      {"bd_filing",
       {"bdf_number INTEGER",
        "bdf_begdate DATE",
        "bdf_enddate DATE",
        "bdf_prod1 CHAR(10)",
        "bdf_prod2 CHAR(10)",
        "bdf_prod3 CHAR(10)",
        "bdf_prod4 CHAR(10)",
        "bdf_type CHAR(1)",
        "bdf_path CHAR(512)",
        "bdf_sha256 CHAR(64)",
        "bdf_size DECIMAL(15,0)",
        "bdf_records INTEGER",
        "bdf_errors INTEGER",
        "bdf_exceptions INTEGER",
        "bdf_purchases DECIMAL(15,0)",
        "bdf_sales DECIMAL(15,0)",
        "bdf_archive CHAR(512)",
        "bdf_db_user CHAR(63)",
        "bdf_os_user CHAR(32)",
        "bdf_started TIMESTAMP WITH TIME ZONE",
        "bdf_ended TIMESTAMP WITH TIME ZONE",
        "bdf_how CHAR(10)",
        "bdf_outcome CHAR(7)"}},
      {"co_company_name",
       {"con_name CHAR(30)", "con_address1 CHAR(30)", "con_address2 CHAR(30)",
        "con_attention CHAR(30)", "con_zip_code CHAR(10)", "con_phone CHAR(14)", "con_fax CHAR(14)",
        "con_contact CHAR(30)", "con_email CHAR(40)", "con_web_site CHAR(40)",
        "con_tax_flag CHAR(1)", "con_state_tax_id CHAR(10)", "con_fiscal_month INTEGER",
        "con_toll_free CHAR(14)", "con_dispatch_phone CHAR(14)"}},
  };
  // Each column's name and type as the database itself describes it.
  const char* columns_of =
      postgres()
          ? "SELECT column_name, CASE data_type "
            "WHEN 'character' THEN 'CHAR(' || character_maximum_length || ')' "
            "WHEN 'numeric' THEN 'DECIMAL(' || numeric_precision || ',' || numeric_scale || ')' "
            "ELSE upper(data_type) END "
            "FROM information_schema.columns WHERE table_name = ? ORDER BY ordinal_position"
          : "SELECT name, type FROM pragma_table_info(?) ORDER BY cid";
  ASSERT_EQ(dbinit("").status, 0);
  open();
  for (const Case& c : cases) {
    rt::Cursor columns;
    columns.declare(columns_of);
    rt::Char<20> table = c.table;
    rt::Char<40> name, type;
    std::vector<std::string> got;
    for ([[maybe_unused]] auto& r : columns.each(rt::args(table), rt::into(name, type)))
      got.push_back(name.clipped() + " " + type.clipped());
    EXPECT_EQ(got, c.columns) << c.table;
  }
}

// --- the demo month ------------------------------------------------------------------

class DemoMonth : public ::testing::TestWithParam<testdb::Backend> {
 protected:
  void SetUp() override { ASSERT_EQ(schema::load_demo(), 0) << rt::sqlca.sqlerrm; }
  rt::FaultTrap trap_;  // a failing statement fails the test instead of ending it
  testdb::TestDatabase db_{GetParam(), testdb::Contents::Schema};
};

// The blend pumps' formulas add up to 100 and name pumps of their own
// store that sell a product with a header, so that the blend screen can show
// them.
TEST_P(DemoMonth, BlendPumpsHaveWholeFormulas) {
  rt::Cursor blends;
  blends.declare(
      "SELECT rspf_prft_ctr, rspf_pumpnum, rspf_blnd_perc1 + rspf_blnd_perc2 + rspf_blnd_perc3, "
      "rspf_blnd_pumpnum1, rspf_blnd_pumpnum2 FROM rs_pump WHERE rspf_blend = 'Y' "
      "ORDER BY 1, 2");
  rt::SmallInt pc, pump, total, source1, source2;
  int found = 0;
  for ([[maybe_unused]] auto& r : blends.each({}, rt::into(pc, pump, total, source1, source2))) {
    ++found;
    EXPECT_TRUE(total == 100) << pc.get() << "/" << pump.get();
    for (const rt::SmallInt* source : {&source1, &source2}) {
      rt::Char<40> desc;
      rt::select_one(
          "SELECT ivh_desc FROM inv_header, rs_pump WHERE ivh_link = rspf_prodlnk "
          "AND rspf_pumpnum = ? AND rspf_prft_ctr = ?",
          rt::args(*source, pc), rt::into(desc));
      EXPECT_EQ(rt::sqlca.sqlcode, 0) << "source pump of " << pc.get() << "/" << pump.get();
    }
  }
  EXPECT_EQ(found, 2);
}

TEST_P(DemoMonth, CompanyRowSiteParametersAndDescriptions) {
  // The company's zip code is on file, in Michigan.
  rt::Char<30> name;
  rt::Char<2> state;
  rt::select_one(
      "SELECT con_name, state FROM co_company_name, sys_zip WHERE con_zip_code = zip_code", {},
      rt::into(name, state));
  ASSERT_EQ(rt::sqlca.sqlcode, 0);
  EXPECT_FALSE(name.is_blank());
  EXPECT_EQ(state.clipped(), "MI");

  for (int number : {9008, 10004}) {
    rt::Char<80> value;
    const rt::Integer param_num(number);
    rt::select_one("SELECT param_value FROM sys_param WHERE param_num=?", rt::args(param_num),
                   rt::into(value));
    EXPECT_FALSE(value.is_blank()) << number;
  }

  // At least one description of each kind is longer than the screen field
  // that shows it, so the screens show their cut.
  struct Case {
    const char* select;
    size_t field;
  };
  for (const Case& c :
       {Case{"SELECT prft_name FROM sys_prft_ctr", 37},
        Case{"SELECT rspc_desc FROM rs_pumpcls", 37}, Case{"SELECT ivh_desc FROM inv_header", 33},
        Case{"SELECT tu_description FROM tx_use_g", 37}}) {
    rt::Cursor cur;
    cur.declare(c.select);
    rt::Char<80> desc;
    size_t longest = 0;
    for ([[maybe_unused]] auto& r : cur.each({}, rt::into(desc)))
      longest = std::max(longest, desc.clipped().size());
    EXPECT_GT(longest, c.field) << c.select;
  }
}

TEST_P(DemoMonth, CharColumnsCompareIgnoringTrailingBlanks) {
  rt::Char<30> city;
  // A bound CHAR(10) code holds trailing blanks, the stored zip code none.
  const rt::Char<10> zip_code("49503");
  rt::select_one("SELECT city FROM sys_zip WHERE zip_code=?", rt::args(zip_code), rt::into(city));
  EXPECT_EQ(rt::sqlca.sqlcode, 0);
  EXPECT_EQ(city.clipped(), "Grand Rapids");

  city.set_null();
  rt::select_one("SELECT city FROM sys_zip WHERE zip_code='49503   '", {}, rt::into(city));
  EXPECT_EQ(rt::sqlca.sqlcode, 0);
  EXPECT_EQ(city.clipped(), "Grand Rapids");

  // So a key that differs only in trailing blanks is the same key.
  EXPECT_EQ(rt::try_execute("INSERT INTO sys_zip (zip_code, city, state) "
                            "VALUES ('49503  ', 'Elsewhere', 'MI')"),
            rt::err::kUnique);
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaTest, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);
INSTANTIATE_TEST_SUITE_P(Backends, DemoMonth, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
