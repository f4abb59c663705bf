// The register as a table (bdsched --filings) on both backends: newest
// first, of one month or all, each file looked at as it is now (as filed,
// changed since, missing), a run stopped or failed shown as such, and a
// database without the register said on one line; and the months --period
// takes.
#include "bdsched/filings_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bdsched/filing_register.h"
#include "file/sha256.h"
#include "format/mask.h"
#include "support/test_database.h"
#include "value/calendar.h"

namespace bdsched {
namespace {

rt::Date date(int y, int m, int d) {
  return rt::Date(*rt::CalendarDate::from_ymd(y, m, d));
}

class FilingsList : public ::testing::TestWithParam<testdb::Backend> {
 protected:
  // A row for the file at `path` as it is now (its digest and size), or
  // without a file.
  void filed(const std::string& path, const rt::Date& end, const char* type, const char* outcome,
             const char* user) {
    BdFiling f;
    f.bdf_begdate = date(end.get().year(), end.get().month(), 1);
    f.bdf_enddate = end;
    f.bdf_type = type;
    f.bdf_path = path;
    if (std::string(outcome) == "written") {
      std::string hex, why;
      long long size = 0;
      ASSERT_TRUE(rt::sha256_of_file(path, hex, size, why)) << why;
      f.bdf_sha256 = hex;
      f.bdf_size = size;
      f.bdf_archive = db.dir() + "/filings/" + archive(end, type);
    }
    f.bdf_records = 17;
    f.bdf_errors = 0;
    f.bdf_exceptions = 4;
    f.bdf_purchases = 25500;
    f.bdf_sales = 1234567;
    f.bdf_os_user = user;
    f.bdf_started = database_clock();
    f.bdf_how = "screen";
    f.bdf_outcome = outcome;
    ASSERT_EQ(record_filing(f).outcome, Recorded::Yes);
  }
  static std::string archive(const rt::Date& end, const char* type) {
    return rt::format(end, "yyyy-mm") + "-" + type + "-1";
  }
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = db.dir() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  testdb::TestDatabase db{GetParam()};
};

// The lines of the table but its title, each cut where the state file's
// column begins, and the state file and archive copy of each row.
struct Table {
  std::vector<std::string> rows;
  std::vector<std::string> files;
};

Table table_of(const std::string& text) {
  Table t;
  std::istringstream in(text);
  std::string title, head;
  std::getline(in, title);
  std::getline(in, head);
  const size_t files_at = head.find("State file");
  for (std::string l; std::getline(in, l);) {
    t.rows.push_back(l.substr(0, files_at));
    t.files.push_back(files_at < l.size() ? l.substr(files_at) : "");
  }
  return t;
}

TEST_P(FilingsList, NewestFirstWithEachFileAsItIsNow) {
  const std::string kept = file("kept", "November as filed\n");
  const std::string changed = file("changed", "December as filed\n");
  const std::string gone = file("gone", "October as filed\n");
  filed(gone, date(2026, 10, 31), "O", "written", "clerk");
  filed(kept, date(2026, 11, 30), "O", "written", "clerk");
  filed(changed, date(2026, 12, 31), "O", "written", "cron");
  filed(kept, date(2026, 11, 30), "A", "stopped", "clerk");
  filed(changed, date(2026, 12, 31), "O", "failed", "cron");
  std::filesystem::remove(gone);
  file("changed", "December written by hand\n");

  std::ostringstream out, err;
  ASSERT_TRUE(write_filings(std::nullopt, out, err)) << err.str();
  EXPECT_EQ(err.str(), "");
  const std::string today = rt::format(rt::today_date(), "mm/dd/yyyy");
  Table t = table_of(out.str());
  ASSERT_EQ(t.rows.size(), 5u) << out.str();
  auto row = [&](const std::string& who, const std::string& period, const std::string& type,
                 const std::string& file_now) {
    return who + period + "  " + type + "17       0           4     25,500  1,234,567  " + file_now;
  };
  // The time stands first, then the rest in columns.
  for (const std::string& r : t.rows) EXPECT_EQ(r.substr(0, 10), today) << r;
  std::vector<std::string> rest;
  for (const std::string& r : t.rows) rest.push_back(rt::rtrim_blanks(r.substr(18)));
  EXPECT_EQ(rest, (std::vector<std::string>{
                      row("cron   ", "12/01/2026-12/31/2026", "original       ", "failed"),
                      row("clerk  ", "11/01/2026-11/30/2026", "amended        ", "stopped"),
                      row("cron   ", "12/01/2026-12/31/2026", "original       ", "changed since"),
                      row("clerk  ", "11/01/2026-11/30/2026", "original       ", "as filed"),
                      row("clerk  ", "10/01/2026-10/31/2026", "original       ", "missing"),
                  }))
      << out.str();
  // The state file's column as wide as its widest path.
  EXPECT_EQ(rt::rtrim_blanks(t.files[3]), kept + std::string(changed.size() - kept.size(), ' ') +
                                              "  " + db.dir() + "/filings/2026-11-O-1");
  EXPECT_EQ(rt::rtrim_blanks(t.files[0]).substr(0, changed.size()), changed);
  EXPECT_NE(t.files[0].find("(none)"), std::string::npos) << "a failed run kept no copy";

  // One month.
  std::ostringstream november;
  ASSERT_TRUE(write_filings(date(2026, 11, 1), november, err));
  EXPECT_EQ(november.str().substr(0, november.str().find('\n')),
            "Filings of database dunmaris for 11/2026, newest first");
  EXPECT_EQ(table_of(november.str()).rows.size(), 2u) << november.str();
  std::ostringstream none;
  ASSERT_TRUE(write_filings(date(2027, 1, 1), none, err));
  EXPECT_EQ(table_of(none.str()).rows, std::vector<std::string>{"(no filing on the register)"});
}

TEST_P(FilingsList, ADatabaseWithoutTheRegister) {
  rt::execute("DROP TABLE bd_filing");
  std::ostringstream out, err;
  EXPECT_FALSE(write_filings(std::nullopt, out, err));
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find("has no register of filings (table bd_filing): run dbinit --upgrade"),
            std::string::npos)
      << err.str();
}

TEST(FilingsPeriod, MonthsAsTyped) {
  struct Case {
    const char* text;
    const char* month;  // mm/dd/yyyy, or nullptr when refused
  };
  const Case cases[] = {
      {"11/2026", "11/01/2026"}, {"1/2027", "01/01/2027"},
      {"13/2026", nullptr},      {"00/2026", nullptr},
      {"11/26", nullptr},        {"2026-11", nullptr},
      {"11/2026x", nullptr},     {"", nullptr},
      {"/2026", nullptr},
  };
  for (const Case& c : cases) {
    rt::Date month;
    std::string fault = take_period(c.text, month);
    if (!c.month) {
      EXPECT_EQ(fault, "--period \"" + std::string(c.text) +
                           "\" is no month: give it as MM/YYYY, e.g. 11/2026")
          << c.text;
      continue;
    }
    EXPECT_EQ(fault, "") << c.text;
    EXPECT_EQ(rt::format(month, "mm/dd/yyyy"), c.month) << c.text;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, FilingsList, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
}  // namespace bdsched
