// The register of filings on both backends: a row written and read back
// whole, numbered in the order written and timed by the database; the
// newest written filing of a month; a file found by its digest; the rows
// newest first, of one month or all; a database without the register; and
// a row the database does not take (a lock another user holds, a write the
// database refuses), which is said and leaves nothing behind.
#include "bdsched/filing_register.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "format/mask.h"
#include "sql/backend.h"
#include "support/test_database.h"
#include "value/calendar.h"

namespace bdsched {
namespace {

rt::Date date(int y, int m, int d) {
  return rt::Date(*rt::CalendarDate::from_ymd(y, m, d));
}

BdFiling filing(const rt::Date& begdate, const rt::Date& enddate, const char* type,
                const char* outcome, const std::string& sha) {
  BdFiling f;
  f.bdf_begdate = begdate;
  f.bdf_enddate = enddate;
  f.bdf_prod1 = "B05";
  f.bdf_prod2 = "B20";
  f.bdf_prod3 = "D05";
  f.bdf_prod4 = "D20";
  f.bdf_type = type;
  f.bdf_path = "/home/clerk/blender";
  if (!sha.empty()) {
    f.bdf_sha256 = sha;
    f.bdf_size = 2480;
  }
  f.bdf_records = 17;
  f.bdf_errors = 0;
  f.bdf_exceptions = 4;
  f.bdf_purchases = 25500;
  f.bdf_sales = 18000;
  f.bdf_archive = "/home/clerk/filings/2026-11-O-1";
  f.bdf_os_user = "clerk";
  f.bdf_started = database_clock();
  f.bdf_how = "screen";
  f.bdf_outcome = outcome;
  return f;
}

std::string text_of(const rt::Value& v) {
  return v.is_null() ? "NULL" : rt::rtrim_blanks(v.to_text());
}

class FilingRegister : public ::testing::TestWithParam<testdb::Backend> {
 protected:
  bool postgres() const { return GetParam() == testdb::Backend::Postgres; }

  // Runs `text` on a second connection, as another user would.
  void other(const std::string& text) {
    if (!other_) other_ = testdb::other_connection(db);
    ASSERT_TRUE(other_);
    ASSERT_EQ(testdb::run_on(*other_, text), 0);
  }

  long rows() {
    rt::Integer n;
    rt::select_one("SELECT COUNT(*) FROM bd_filing", {}, rt::into(n));
    return long(n.get());
  }

  testdb::TestDatabase db{GetParam()};
  std::unique_ptr<rt::sql::Backend> other_;  // closed before the database goes
};

TEST_P(FilingRegister, ARowIsWrittenWholeAndReadBack) {
  ASSERT_TRUE(register_kept());
  const std::string sha(64, 'a');
  BdFiling written = filing(date(2026, 11, 1), date(2026, 11, 30), "O", "written", sha);
  written.bdf_db_user = "dunmaris_clerk";
  Recorded r = record_filing(written);
  ASSERT_EQ(r.outcome, Recorded::Yes) << r.why;
  EXPECT_EQ(written.bdf_number.get(), 1);

  std::vector<BdFiling> all = filings();
  ASSERT_EQ(all.size(), 1u);
  const BdFiling& read = all[0];
  const auto names = rt::field_names<BdFiling>();
  const rt::Params w = rt::args(written), got = rt::args(read);
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == "bdf_ended" || names[i] == "bdf_started") continue;
    EXPECT_EQ(text_of(*got[i]), text_of(*w[i])) << names[i];
  }
  // The times are the database's: the start as read before, the end when
  // the row was written, each shown in the local time.
  EXPECT_FALSE(read.bdf_ended.is_null());
  EXPECT_FALSE(read.bdf_started.is_null());
  const std::string started = local_time(read.bdf_started), ended = local_time(read.bdf_ended);
  EXPECT_EQ(started.size(), 16u) << started;
  EXPECT_LE(started, ended);
  EXPECT_EQ(local_time(read.bdf_ended, true), rt::format(rt::today_date(), "mm/dd/yyyy"));
}

TEST_P(FilingRegister, NumbersFollowTheOrderWrittenAndTheNewestWrittenOfAMonthIsFound) {
  struct Row {
    rt::Date begdate, enddate;
    const char* type;
    const char* outcome;
  };
  const Row rows[] = {
      {date(2026, 11, 1), date(2026, 11, 30), "O", "written"},  // 1
      {date(2026, 10, 1), date(2026, 10, 31), "O", "written"},  // 2
      {date(2026, 11, 1), date(2026, 11, 30), "A", "written"},  // 3: November's newest written
      {date(2026, 11, 1), date(2026, 11, 30), "A", "stopped"},  // 4
      {date(2026, 11, 15), date(2026, 11, 29), "O", "failed"},  // 5
      {date(2026, 12, 1), date(2026, 12, 31), "O", "written"},  // 6
  };
  int n = 0;
  for (const Row& row : rows) {
    BdFiling f =
        filing(row.begdate, row.enddate, row.type, row.outcome,
               std::string(row.outcome) == "written" ? std::string(64, char('0' + n)) : "");
    ASSERT_EQ(record_filing(f).outcome, Recorded::Yes);
    EXPECT_EQ(f.bdf_number.get(), ++n);
  }

  struct Case {
    rt::Date period;
    int number;  // 0: none
  };
  const Case cases[] = {
      {date(2026, 11, 30), 3}, {date(2026, 11, 2), 3}, {date(2026, 10, 31), 2},
      {date(2026, 12, 1), 6},  {date(2027, 1, 31), 0}, {rt::Date(), 0},
  };
  for (const Case& c : cases) {
    std::optional<BdFiling> last = last_written_filing(c.period);
    const std::string what = c.period.is_null() ? "NULL" : rt::format(c.period, "mm/dd/yyyy");
    if (!c.number) {
      EXPECT_FALSE(last) << what;
      continue;
    }
    ASSERT_TRUE(last) << what;
    EXPECT_EQ(last->bdf_number.get(), c.number) << what;
  }

  std::vector<int> newest_first, november;
  for (const BdFiling& f : filings()) newest_first.push_back(int(f.bdf_number.get()));
  for (const BdFiling& f : filings(date(2026, 11, 7))) november.push_back(int(f.bdf_number.get()));
  EXPECT_EQ(newest_first, (std::vector<int>{6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(november, (std::vector<int>{5, 4, 3, 1}));

  EXPECT_TRUE(on_register(std::string(64, '2')));
  EXPECT_FALSE(on_register(std::string(64, '9')));
}

// A database made before the register: nothing is found, and a row is not
// written but said to have no place.
TEST_P(FilingRegister, ADatabaseWithoutTheRegister) {
  rt::execute("DROP TABLE bd_filing");
  EXPECT_FALSE(register_kept());
  BdFiling f = filing(date(2026, 11, 1), date(2026, 11, 30), "O", "written", std::string(64, 'a'));
  EXPECT_EQ(record_filing(f).outcome, Recorded::NoRegister);
  EXPECT_FALSE(last_written_filing(date(2026, 11, 30)));
  EXPECT_FALSE(on_register(std::string(64, 'a')));
  EXPECT_TRUE(filings().empty());
  EXPECT_EQ(rt::sqlca.sqlcode, 0);
}

// Another user holds the register (or the whole database, on SQLite) past
// the wait: the row is refused with the database's reason, nothing stops
// the program, and the next row is written once the lock is gone.
TEST_P(FilingRegister, ALockThatDoesNotLetGoRefusesTheRow) {
  const auto limit = rt::lock_wait_limit();
  rt::set_lock_wait_limit(std::chrono::milliseconds(300));
  db.connect();
  if (postgres()) {
    other("BEGIN");
    other("LOCK TABLE bd_filing IN EXCLUSIVE MODE");
  } else {
    other("BEGIN IMMEDIATE");
  }
  BdFiling f = filing(date(2026, 11, 1), date(2026, 11, 30), "O", "written", std::string(64, 'a'));
  Recorded r = record_filing(f);
  EXPECT_EQ(r.outcome, Recorded::Refused);
  EXPECT_FALSE(r.why.empty());
  other("ROLLBACK");
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(record_filing(f).outcome, Recorded::Yes);
  EXPECT_EQ(rows(), 1);
  rt::set_lock_wait_limit(limit);
  db.connect();
}

// Two runs that write their rows at the same moment: the second waits for
// the first, or (PostgreSQL) finds the number taken, and takes the next.
TEST_P(FilingRegister, TwoRowsWrittenAtOnceTakeTwoNumbers) {
  other(postgres() ? "BEGIN" : "BEGIN IMMEDIATE");
  other(
      "INSERT INTO bd_filing (bdf_number, bdf_type, bdf_how, bdf_outcome) "
      "VALUES (1, 'O', 'unattended', 'written')");
  // The other run's commit comes while this run's write waits.
  std::thread commit([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other("COMMIT");
  });
  BdFiling f = filing(date(2026, 11, 1), date(2026, 11, 30), "A", "written", std::string(64, 'b'));
  Recorded r = record_filing(f);
  commit.join();
  ASSERT_EQ(r.outcome, Recorded::Yes) << r.why;
  EXPECT_EQ(f.bdf_number.get(), 2);
  EXPECT_EQ(rows(), 2);
}

// A database that refuses the write (as it does a user with no right to
// insert; here a trigger that refuses it the same way).
TEST_P(FilingRegister, ARefusedWriteIsSaidAndLeavesNothing) {
  if (postgres())
    db.exec(
        "CREATE FUNCTION refuse_filing() RETURNS trigger LANGUAGE plpgsql AS "
        "$$BEGIN RAISE EXCEPTION 'permission denied for table bd_filing' USING ERRCODE = "
        "'42501'; END$$;"
        "CREATE TRIGGER refuse_filing BEFORE INSERT ON bd_filing FOR EACH ROW EXECUTE FUNCTION "
        "refuse_filing()");
  else
    db.exec(
        "CREATE TRIGGER refuse_filing BEFORE INSERT ON bd_filing BEGIN "
        "SELECT RAISE(ABORT, 'attempt to write a readonly database'); END");
  BdFiling f = filing(date(2026, 11, 1), date(2026, 11, 30), "O", "written", std::string(64, 'a'));
  Recorded r = record_filing(f);
  EXPECT_EQ(r.outcome, Recorded::Refused);
  EXPECT_NE(r.why.find(postgres() ? "permission denied" : "readonly"), std::string::npos) << r.why;
  EXPECT_EQ(rows(), 0);
}

TEST(LocalTime, TheDatabasesClockInTheLocalTime) {
  const char* tz = std::getenv("TZ");
  const std::string old_tz = tz ? tz : "";
  setenv("TZ", "America/Detroit", 1);
  tzset();
  struct Case {
    const char* clock;
    const char* local;
  };
  const Case cases[] = {
      {"2026-12-02 15:04:05", "12/02/2026 10:04"},            // SQLite: UTC
      {"2026-12-02 15:04:05.123456+00", "12/02/2026 10:04"},  // PostgreSQL in UTC
      {"2026-12-02 10:04:05.5-05", "12/02/2026 10:04"},       // and in Detroit
      {"2026-12-02 20:34:05+05:30", "12/02/2026 10:04"},      // and in Kolkata
      {"2026-07-02 14:04:05", "07/02/2026 10:04"},            // summer time
      {"no time", "no time"},
  };
  for (const Case& c : cases) EXPECT_EQ(local_time(rt::Char<40>(c.clock)), c.local) << c.clock;
  EXPECT_EQ(local_time(rt::Char<40>("2026-12-03 03:00:00"), true), "12/02/2026");
  EXPECT_EQ(local_time(rt::Char<40>()), "");
  if (tz)
    setenv("TZ", old_tz.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

INSTANTIATE_TEST_SUITE_P(Backends, FilingRegister, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
}  // namespace bdsched
