// An unattended run in the test process: the command line's values read as
// the parameter screen reads what is typed, and a run that writes, without
// drawing anything, the files the screen's run writes for the same month.
#include "bdsched/unattended.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "bdsched/bdsched_fixture.h"
#include "bdsched/filing_of_run.h"
#include "format/mask.h"
#include "site/site.h"
#include "sql/backend.h"
#include "support/env_setting.h"
#include "support/file_text.h"

namespace bdsched::testing {
namespace {

using testfiles::file_text;
using testfiles::names_in;

std::string date_text(const rt::Date& d) {
  return d.is_null() ? "NULL" : rt::format(d, "mm/dd/yyyy");
}

std::string code_text(const rt::Char<10>& c) {
  return c.is_null() ? "NULL" : c.clipped();
}

// A date is taken in the forms a date field takes, or refused as no date;
// nothing longer than the field.
TEST(UnattendedValues, DatesAsTheScreenTakesThem) {
  struct Case {
    const char* text;
    const char* taken;  // mm/dd/yyyy, "NULL", or nullptr when refused
  };
  const Case cases[] = {
      {"01/31/2026", "01/31/2026"},
      {"1/31/26", "01/31/2026"},
      {"01312026", "01/31/2026"},
      {"013126", "01/31/2026"},
      {"01-31-2026", "01/31/2026"},
      {"1.5.2026", "01/05/2026"},
      {"", "NULL"},
      {"02/30/2026", nullptr},
      {"13/01/2026", nullptr},
      {"2026-01-31", nullptr},
      {"01/31/2026x", nullptr},
      {" 01/31/2026", nullptr},
      {"tomorrow", nullptr},
  };
  for (const Case& c : cases) {
    Unattended job;
    std::string fault = job.take_from(c.text);
    if (!c.taken) {
      EXPECT_NE(fault, "") << c.text;
      EXPECT_NE(fault.find("--from \"" + std::string(c.text) + "\" is no date"), std::string::npos)
          << fault;
      continue;
    }
    EXPECT_EQ(fault, "") << c.text;
    EXPECT_EQ(date_text(job.parameters().begdate), c.taken) << c.text;
  }
}

// Codes are upshifted, a code left out is empty (NULL), and more than four
// codes, or a code longer than the field, are refused.
TEST(UnattendedValues, ProductCodesAsTheScreenTakesThem) {
  struct Case {
    const char* text;
    std::vector<std::string> codes;  // empty when refused
  };
  const Case cases[] = {
      {"b05,b20,d05,d20", {"B05", "B20", "D05", "D20"}},
      {"B05", {"B05", "NULL", "NULL", "NULL"}},
      {"b05,,d05", {"B05", "NULL", "D05", "NULL"}},
      {",,,", {"NULL", "NULL", "NULL", "NULL"}},
      {"", {"NULL", "NULL", "NULL", "NULL"}},
      {"b5 clear,x", {"B5 CLEAR", "X", "NULL", "NULL"}},
      {"ABCDEFGHIJ", {"ABCDEFGHIJ", "NULL", "NULL", "NULL"}},
      {"ABCDEFGHIJK", {}},
      {"a,b,c,d,e", {}},
  };
  for (const Case& c : cases) {
    Unattended job;
    std::string fault = job.take_products(c.text);
    EXPECT_EQ(fault.empty(), !c.codes.empty()) << c.text << ": " << fault;
    if (c.codes.empty()) continue;
    const RecParm& p = job.parameters();
    EXPECT_EQ((std::vector<std::string>{code_text(p.prod1), code_text(p.prod2), code_text(p.prod3),
                                        code_text(p.prod4)}),
              c.codes)
        << c.text;
  }
}

// The same month run from the screen and unattended: the same state file,
// byte for byte, and the same printed schedule; the unattended run draws
// nothing and says on one line what it wrote.
class UnattendedRun : public BdschedTest {
 protected:
  UnattendedRun() {
    add({
        {410001,
         "2026-11-03",
         1001,
         "C",
         6001,
         111,
         {{101, 5001, "5600"}, {103, 5002, "1400"}},
         "7000"},
        {410008,
         "2026-11-20",
         2,
         "I",
         6002,
         112,
         {{101, 5001, "3200"}, {103, 5002, "800"}},
         "4000"},
    });
  }

  // Runs `job` and gives back its exit status, with what it printed.
  int run_job(Unattended& job, std::string& out, std::string& err) {
    std::ostringstream o, e;
    auto* old_out = std::cout.rdbuf(o.rdbuf());
    auto* old_err = std::cerr.rdbuf(e.rdbuf());
    rt::CommandLine cl{.program = "bdsched"};
    int rc = job.run(cl);
    std::cout.rdbuf(old_out);
    std::cerr.rdbuf(old_err);
    out = o.str();
    err = e.str();
    return rc;
  }
};

TEST_P(UnattendedRun, TheScreensFilesWithoutTheScreen) {
  struct Case {
    const char* what;
    const char* products;  // as the command line gives them
    Parameters typed;      // as the clerk types them
    const char* note;      // after the files on the line of standard output
  };
  const Case cases[] = {
      {"a month with wholesale rows",
       "b05,b20,,d20",
       {"", "11/01/2026", "11/30/2026", "b05", "b20", "", "d20"},
       ""},
      {"a month without",
       "d05",
       {"", "11/01/2026", "11/30/2026", "d05", "", "", ""},
       "; Zero activity record has been created"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string state = db.dir() + "/unattended-state";
    const std::string schedule = db.dir() + "/unattended-schedule.txt";
    Unattended job;
    ASSERT_EQ(job.take_from("11/01/2026"), "");
    ASSERT_EQ(job.take_to("11/30/2026"), "");
    ASSERT_EQ(job.take_products(c.products), "");
    ASSERT_EQ(job.take_state(state), "");
    ASSERT_EQ(job.take_schedule(schedule), "");
    rt::refresh();
    const std::string before = vt.dump();
    // The month filed before (by the first case): the line says so.
    const std::optional<BdFiling> earlier = last_written_filing(job.parameters().enddate);
    std::string out, err;
    EXPECT_EQ(run_job(job, out, err), 0) << err;
    EXPECT_EQ(err, "");
    const long records = long(lines_of(state).size());
    ASSERT_NE(mv_filing.archive_copy(), "");
    std::string said = "state file " + state + " (" + std::to_string(records) +
                       (records == 1 ? " record" : " records") + ", kept as " +
                       mv_filing.archive_copy() + "), schedule " + schedule + c.note;
    if (earlier)
      said += "; a return for 11/2026 was filed on " + local_time(earlier->bdf_ended, true) +
              " by " + site::os_user().clipped() + " (" +
              std::to_string(earlier->bdf_records.get()) +
              " records): this one is filed as an original return (--amended files an amended "
              "one)";
    EXPECT_EQ(out, said + "\n");
    EXPECT_EQ(file_text(mv_filing.archive_copy()), file_text(state));
    rt::refresh();
    EXPECT_EQ(vt.dump(), before) << "the unattended run drew on the screen";

    // The clerk's run of the same month, a new original return; the state
    // file in $HOME/blender.
    type_parameters(c.typed);
    vt.keys("n");
    Outputs screen = run_queued();
    ASSERT_TRUE(screen.handed_over);
    EXPECT_EQ(file_text(state), file_text(db.dir() + "/blender"));
    EXPECT_EQ(lines_of(schedule), screen.printed);
    EXPECT_FALSE(screen.printed.empty());
  }
}

// An empty --state is $HOME/blender, as an empty path field is; without
// --schedule the schedule is not kept: no file of it is left, in TMPDIR (a
// folder of the test's own, in its working folder) or anywhere else; the
// folder gets the state file and its copy in the archive of filings alone.
TEST_P(UnattendedRun, DefaultStateFileAndNoSchedule) {
  std::filesystem::create_directory("t");
  testenv::Setting tmpdir("TMPDIR", "t");
  const std::vector<std::string> before = names_in(db.dir());
  Unattended job;
  ASSERT_EQ(job.take_from("11/01/2026"), "");
  ASSERT_EQ(job.take_to("11/30/2026"), "");
  ASSERT_EQ(job.take_products("B05,B20,D05,D20"), "");
  ASSERT_EQ(job.take_state(""), "");
  std::string out, err;
  EXPECT_EQ(run_job(job, out, err), 0) << err;
  // Two wholesale and two retail purchase records, two sales records.
  EXPECT_EQ(out, "state file " + db.dir() + "/blender (6 records, kept as " + db.dir() +
                     "/filings/2026-11-O-1), schedule not kept\n");
  EXPECT_EQ(lines_of(db.dir() + "/blender").size(), 6u);
  EXPECT_EQ(names_in("t"), std::vector<std::string>{}) << "left in TMPDIR";
  std::vector<std::string> expected = before;
  expected.push_back("blender");
  expected.push_back("filings");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(db.dir()), expected) << "the run leaves the state file and its copy alone";
  EXPECT_EQ(names_in(db.dir() + "/filings"), std::vector<std::string>{"2026-11-O-1"});
}

// A server lost in the middle of a run (here: the session ended while the
// run's last select waits for another user's lock of its table) stops the
// run in plain words, and last month's state file stays as it was.
TEST_P(UnattendedRun, ALostServerStopsTheRunInPlainWordsAndKeepsTheOldFile) {
  if (GetParam() != testdb::Backend::Postgres) GTEST_SKIP() << "a file has no server to lose";
  const std::string state = db.dir() + "/unattended-state";
  {
    std::ofstream old(state);
    old << "last month's filing\n";
  }
  // Another user holds the lock; a third connection, outside any
  // transaction (whose view of the sessions would stay as it was), watches.
  auto holder = testdb::other_connection(db), watcher = testdb::other_connection(db);
  ASSERT_TRUE(holder && watcher);
  auto run = testdb::value_of;
  run(*holder, "BEGIN");
  run(*holder, "LOCK TABLE fm_delvr_d IN ACCESS EXCLUSIVE MODE");
  std::thread ending([&] {
    const std::string waiting =
        "FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock'";
    for (int i = 0; i < 2000 && run(*watcher, "SELECT count(*) " + waiting) != "1"; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    run(*watcher, "SELECT count(pg_terminate_backend(pid)) " + waiting);
    run(*holder, "ROLLBACK");
  });
  Unattended job;
  ASSERT_EQ(job.take_from("11/01/2026"), "");
  ASSERT_EQ(job.take_to("11/30/2026"), "");
  ASSERT_EQ(job.take_products("B05,B20,D05,D20"), "");
  ASSERT_EQ(job.take_state(state), "");
  try {
    rt::CommandLine cl{.program = "bdsched"};
    job.run(cl);
    ADD_FAILURE() << "the run went on without its server";
  } catch (const rt::FaultException& e) {
    EXPECT_EQ(e.fault.code, rt::err::kConnectionLost);
    EXPECT_EQ(e.fault.message.rfind("The connection to the database was lost: ", 0), 0u)
        << e.fault.message;
  }
  ending.join();
  EXPECT_EQ(file_text(state), "last month's filing\n");
}

INSTANTIATE_TEST_SUITE_P(Backends, UnattendedRun, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
}  // namespace bdsched::testing
