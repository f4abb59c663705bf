// The filing of a run, on both backends: the register's row as the run
// leaves it (its digest the file's), the copy in the archive the file's
// bytes, a file the register does not know kept before it is replaced, the
// question of a month filed before and both its answers, an amended return
// that differs from the original in field 3 and under the schedule's title
// alone, the Output menu's Differences, and the faults: an archive folder
// that cannot be used, a database made before the register, a row the
// database does not take.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "bdsched/bdsched_fixture.h"
#include "bdsched/filing_of_run.h"
#include "error/check.h"
#include "file/sha256.h"
#include "format/mask.h"
#include "site/site.h"
#include "sql/backend.h"
#include "value/calendar.h"

namespace bdsched::testing {
namespace {

namespace fs = std::filesystem;

const Parameters kNovember{"state.txt", "11/01/2026", "11/30/2026", "b05", "b20", "b05", "d20"};

std::string sha256_of(const std::string& bytes) {
  rt::Sha256 h;
  h.update(bytes);
  return h.hex();
}

// The question as the two lines above the message line show it.
std::string question_shown(const rt::VirtualTerminal& vt) {
  return vt.line(21) + " " + vt.line(22);
}

class Filings : public BdschedTest {
 protected:
  Filings() { add(month_of_every_kind()); }

  // The register's rows, oldest first.
  std::vector<BdFiling> rows() {
    std::vector<BdFiling> all = filings();
    std::reverse(all.begin(), all.end());
    return all;
  }

  // Runs November, answering the question (when it is asked) with `answer`.
  Outputs november(const char* answer = nullptr, std::string* asked = nullptr) {
    type_parameters(kNovember);
    if (answer) {
      vt.check([this, asked] {
        if (asked) *asked = question_shown(vt);
      });
      vt.keys(answer);
    }
    return run_queued();
  }

  std::string state() const { return text_of(db.dir() + "/state.txt"); }
  std::string archive(const std::string& name) const { return db.dir() + "/filings/" + name; }

  // Runs `text` on a second connection, as another user would.
  void other(const std::string& text) {
    if (!other_) other_ = testdb::other_connection(db);
    ASSERT_TRUE(other_);
    ASSERT_EQ(testdb::run_on(*other_, text), 0);
  }

  std::unique_ptr<rt::sql::Backend> other_;  // closed before the database goes
};

// The first filing of a month: no question, an original return, its copy
// and its row.
TEST_P(Filings, TheRegistersRowAndTheArchivesCopyAreTheFiles) {
  const std::string started = rt::rtrim_blanks(database_clock().clipped());
  Outputs out = november();
  ASSERT_TRUE(out.handed_over);
  EXPECT_EQ(mv_return_type.clipped(), "O");
  const std::string filed = state();
  EXPECT_EQ(text_of(archive("2026-11-O-1")), filed);

  std::vector<BdFiling> all = rows();
  ASSERT_EQ(all.size(), 1u);
  const BdFiling& f = all[0];
  EXPECT_EQ(f.bdf_number.get(), 1);
  EXPECT_EQ(rt::format(f.bdf_begdate, "mm/dd/yyyy"), "11/01/2026");
  EXPECT_EQ(rt::format(f.bdf_enddate, "mm/dd/yyyy"), "11/30/2026");
  EXPECT_EQ(
      f.bdf_prod1.clipped() + f.bdf_prod2.clipped() + f.bdf_prod3.clipped() + f.bdf_prod4.clipped(),
      "B05B20B05D20");
  EXPECT_EQ(f.bdf_type.clipped(), "O");
  EXPECT_EQ(f.bdf_path.clipped(), db.dir() + "/state.txt") << "the absolute path";
  EXPECT_EQ(f.bdf_sha256.clipped(), sha256_of(filed));
  EXPECT_EQ(f.bdf_size.to_text(), std::to_string(filed.size()));
  EXPECT_EQ(f.bdf_records.get(), mv_state_check.check.records);
  EXPECT_EQ(f.bdf_records.get(), long(lines_of(db.dir() + "/state.txt").size()));
  EXPECT_EQ(f.bdf_errors.get(), mv_state_check.check.errors);
  EXPECT_EQ(f.bdf_exceptions.get(), mv_state_check.check.exceptions);
  long long purchases = 0, sales = 0;
  for (const std::string& line : lines_of(db.dir() + "/state.txt")) {
    std::vector<std::string_view> fields;
    split_state_fields(line, fields);
    const long long g = state_gallons(fields[33]).value_or(0);
    (fields[6] == "5" || fields[6] == "6F" ? sales : purchases) += g;
  }
  EXPECT_EQ(f.bdf_purchases.to_text(), std::to_string(purchases));
  EXPECT_EQ(f.bdf_sales.to_text(), std::to_string(sales));
  EXPECT_EQ(f.bdf_archive.clipped(), archive("2026-11-O-1"));
  EXPECT_EQ(f.bdf_os_user.clipped(), site::os_user().clipped());
  if (GetParam() == testdb::Backend::Postgres)
    EXPECT_EQ(f.bdf_db_user.clipped(), rt::database_user());
  else
    EXPECT_TRUE(f.bdf_db_user.is_null());
  EXPECT_LE(started.substr(0, 19), f.bdf_started.clipped().substr(0, 19));
  EXPECT_LE(f.bdf_started.clipped().substr(0, 19), f.bdf_ended.clipped().substr(0, 19));
  EXPECT_EQ(f.bdf_how.clipped(), "screen");
  EXPECT_EQ(f.bdf_outcome.clipped(), "written");
}

// A month filed before: the question, with the earlier filing's day, clerk
// and records; "n" a new original return, the same bytes; "y" an amended
// return, "A" in field 3 of every record and "Amended Return" under the
// first page's title, and nothing else; Control-C nothing at all.
TEST_P(Filings, TheQuestionOfAMonthFiledBeforeAndItsAnswers) {
  Outputs original = november();
  const std::string o = state();
  const BdFiling first = rows().at(0);
  const std::string expected_question =
      "A return for 11/2026 was filed on " + local_time(first.bdf_ended, true) + " by " +
      site::os_user().clipped() + " (" + std::to_string(first.bdf_records.get()) +
      " records). Is this an amended return? (y/n)";

  std::string asked;
  Outputs again = november("n", &asked);
  EXPECT_EQ(asked, expected_question);
  EXPECT_EQ(state(), o) << "a new original return: the same bytes";
  EXPECT_EQ(again.printed_text, original.printed_text);

  Outputs amended = november("y", &asked);
  EXPECT_EQ(asked, expected_question.substr(0, 34) + local_time(rows().at(1).bdf_ended, true) +
                       expected_question.substr(44))
      << "the newest filing is named";
  const std::string a = state();
  std::vector<std::string> o_lines = lines_of(archive("2026-11-O-1"));
  std::vector<std::string> a_lines = lines_of(db.dir() + "/state.txt");
  ASSERT_EQ(a_lines.size(), o_lines.size());
  for (size_t i = 0; i < o_lines.size(); ++i) {
    std::string expected = o_lines[i];
    ASSERT_EQ(expected.substr(0, 6), "MI*A*O");
    expected[5] = 'A';
    EXPECT_EQ(a_lines[i], expected) << "line " << i + 1;
  }
  EXPECT_EQ(a.size(), o.size());
  // The printed schedule: the one line the original leaves empty.
  ASSERT_EQ(amended.printed.size(), original.printed.size());
  for (size_t i = 0; i < original.printed.size(); ++i)
    EXPECT_EQ(amended.printed[i], i == 2 ? "Amended Return" : original.printed[i])
        << "line " << i + 1;
  EXPECT_EQ(original.printed[2], "");
  // The check of the amended file says it is one.
  EXPECT_EQ(mv_state_check.check.return_type, "A");

  // Control-C: nothing is written, nothing recorded.
  type_parameters(kNovember);
  vt.keys("C-c");
  Outputs cancelled = run_queued();
  EXPECT_FALSE(cancelled.handed_over);
  EXPECT_EQ(state(), a);

  std::vector<std::string> types;
  for (const BdFiling& f : rows()) types.push_back(f.bdf_type.clipped());
  EXPECT_EQ(types, (std::vector<std::string>{"O", "O", "A"}));
  EXPECT_EQ(rows().at(2).bdf_archive.clipped(), archive("2026-11-A-3"));
  EXPECT_EQ(text_of(archive("2026-11-A-3")), a);
}

// A file at the path that the register does not know is kept before the
// run replaces it; one it knows (the run before's) is not kept again.
TEST_P(Filings, AFileTheRegisterDoesNotKnowIsKeptBeforeItIsReplaced) {
  {
    std::ofstream old(db.dir() + "/state.txt", std::ios::binary);
    old << "MI*A*O*BL*10312026*1*160**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
           "Wolverine Tank Lines Inc*381234567*409001*10032026*J_***Holland*MI*******Holland*MI"
           "****5600**20261105000000\n";
  }
  const std::string before = state();
  november();
  EXPECT_EQ(text_of(archive("2026-10-O-1")), before) << "named by its own first record";
  EXPECT_EQ(mv_filing.replaced_copy(), archive("2026-10-O-1"));
  EXPECT_EQ(text_of(archive("2026-11-O-1")), state());
  november("n");
  EXPECT_EQ(mv_filing.replaced_copy(), "");
  EXPECT_EQ(fs::exists(archive("2026-11-O-2")), true);
  EXPECT_EQ(std::distance(fs::directory_iterator(db.dir() + "/filings"), fs::directory_iterator()),
            3);
}

// After an amended run the Output menu offers the differences from the
// earlier filing, as a report of its own.
TEST_P(Filings, AnAmendedRunOffersTheDifferencesFromTheEarlierFiling) {
  november();
  add("UPDATE fm_delvr_d SET fmdd_gross = 7100 WHERE fmdd_invoice = 410001");
  hand_over_report = output_reports;
  type_parameters(kNovember);
  vt.keys("y");
  vt.check([&] {
    EXPECT_EQ(vt.line(2), "Output: View  Print  Save  Check  Differences  Exit") << vt.dump();
    EXPECT_EQ(vt.line(21).rfind("An amended return; its copy is kept as ", 0), 0u) << vt.dump();
  });
  vt.type("D");
  vt.check([&] {
    EXPECT_EQ(vt.line(2), "Differences: View  Print  Save  Exit") << vt.dump();
    EXPECT_EQ(vt.line(22), "Against the filing of " + local_time(rows().at(0).bdf_ended, true) +
                               ": 0 added, 0 removed, 1 changed");
  });
  vt.type("V");
  vt.check([&] {
    EXPECT_EQ(vt.line(1), "Comparison of two state files") << vt.dump();
    // The pager shows 80 columns of each line.
    EXPECT_EQ(
        vt.line(2),
        ("Old: " + archive("2026-11-O-1") + " (20 records, an original return)").substr(0, 80));
    EXPECT_EQ(
        vt.line(3),
        ("New: " + archive("2026-11-A-2") + " (20 records, an amended return)").substr(0, 80));
    EXPECT_NE(vt.dump().find("field 33 (gallons): \"7000\" to \"7100\""), std::string::npos)
        << vt.dump();
  });
  vt.press(rt::key::Escape);
  vt.type("E");
  vt.type("E");
  init_module();
  blender_report();
  EXPECT_EQ(vt.keys_left(), 0);
}

// An archive folder that cannot be made: the run stops before the state
// file is touched, says why, and records nothing.
TEST_P(Filings, AnArchiveFolderThatCannotBeMadeStopsTheRunFirst) {
  {
    std::ofstream(db.dir() + "/state.txt") << "last month\n";
    std::ofstream(db.dir() + "/a-file") << "in the way\n";
  }
  ::setenv("FILING_ARCHIVE", (db.dir() + "/a-file/filings").c_str(),
           1);  // the fixture sets it back
  type_parameters(kNovember);
  vt.check([&] {
    // The folder's path cut from its left: the reason stays on the line.
    const std::string said = vt.line(24);
    EXPECT_EQ(said.rfind("Nothing was written: cannot make the archive folder ...", 0), 0u) << said;
    EXPECT_EQ(said.substr(said.size() - 24), "filings: Not a directory") << said;
    EXPECT_LE(said.size(), 79u);
  });
  vt.press(rt::key::Return);
  Outputs out = run_queued();
  EXPECT_FALSE(out.handed_over);
  EXPECT_EQ(state(), "last month\n");
  EXPECT_TRUE(rows().empty());
}

// A database made before the register: the run writes the state file and
// its copy all the same, and says to run dbinit --upgrade.
TEST_P(Filings, ADatabaseMadeBeforeTheRegister) {
  add("DROP TABLE bd_filing");
  hand_over_report = output_reports;
  type_parameters(kNovember);
  vt.check([&] {
    EXPECT_EQ(vt.line(20).substr(0, 79),
              "The state file is written, but not recorded: the database has no register of "
              "fi");
    EXPECT_TRUE(vt.reverse(20, 1)) << "said as a problem";
    EXPECT_EQ(vt.line(21).rfind("An original return; its copy is kept as ", 0), 0u) << vt.dump();
  });
  vt.type("E");
  init_module();
  blender_report();
  EXPECT_EQ(vt.keys_left(), 0);
  EXPECT_FALSE(state().empty());
  EXPECT_EQ(text_of(archive("2026-11-O-1")), state());
  const std::vector<FilingNote> notes = filing_notes();
  ASSERT_FALSE(notes.empty());
  EXPECT_NE(notes[0].text.find("(run dbinit --upgrade to keep one)"), std::string::npos);
}

// A row the database does not take (another user holds the register past
// the wait): the state file stands, and the clerk is told it is not
// recorded.
TEST_P(Filings, ARowTheDatabaseDoesNotTakeLeavesTheFileStanding) {
  const auto limit = rt::lock_wait_limit();
  rt::set_lock_wait_limit(std::chrono::milliseconds(300));
  db.connect();
  if (GetParam() == testdb::Backend::Postgres) {
    other("BEGIN");
    other("LOCK TABLE bd_filing IN EXCLUSIVE MODE");
  } else {
    other("BEGIN IMMEDIATE");
  }
  hand_over_report = output_reports;
  type_parameters(kNovember);
  vt.check([&] {
    EXPECT_EQ(vt.line(20).rfind("The state file is written, but NOT recorded in the register of "
                                "filings: ",
                                0),
              0u)
        << vt.dump();
    EXPECT_TRUE(vt.reverse(20, 1));
  });
  vt.type("E");
  init_module();
  blender_report();
  other("ROLLBACK");
  rt::set_lock_wait_limit(limit);
  db.connect();
  EXPECT_EQ(vt.keys_left(), 0);
  EXPECT_FALSE(state().empty());
  EXPECT_EQ(text_of(archive("2026-11-O-1")), state());
  EXPECT_EQ(mv_filing.recorded().outcome, Recorded::Refused);
  EXPECT_TRUE(rows().empty());
}

// A run that ends without its state file: stopped by the clerk, or stopped
// by an error (the standard error check's clean-ups), leaves a row without
// a digest, and no copy in the archive.
TEST_P(Filings, ARunThatEndsWithoutItsFileLeavesARowOfItsOutcome) {
  for (const char* outcome : {"stopped", "failed"}) {
    init_module();
    mv_rec_parm.begdate = rt::Date(*rt::CalendarDate::from_ymd(2026, 11, 1));
    mv_rec_parm.enddate = rt::Date(*rt::CalendarDate::from_ymd(2026, 11, 30));
    std::string why;
    ASSERT_TRUE(mv_filing.begin(db.dir() + "/state.txt", "screen", why)) << why;
    rt::Report::Tap tap = mv_filing.tap();
    tap("MI*A*O*BL*11302026*half a record");
    if (std::string(outcome) == "stopped")
      mv_filing.stopped();
    else
      rt::run_cleanups();  // as the standard error check runs them
    EXPECT_TRUE(mv_filing.ended());
  }
  std::vector<BdFiling> all = rows();
  ASSERT_EQ(all.size(), 2u);
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].bdf_outcome.clipped(), i == 0 ? "stopped" : "failed");
    EXPECT_TRUE(all[i].bdf_sha256.is_null());
    EXPECT_TRUE(all[i].bdf_archive.is_null());
    EXPECT_EQ(all[i].bdf_path.clipped(), db.dir() + "/state.txt");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(db.dir() + "/filings"), fs::directory_iterator()),
            0);
}

INSTANTIATE_TEST_SUITE_P(Backends, Filings, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
}  // namespace bdsched::testing
