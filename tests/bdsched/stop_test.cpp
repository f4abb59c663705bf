// A long month on a real terminal: the built bdsched in a private tmux
// server, on a generated month large enough for its run to take a few
// seconds (bench/gen_month). The progress line moves while the run reads the
// month; Control-C then No goes on to the Output menu with the files an
// uninterrupted run writes; Control-C then Yes leaves the old state file as
// it was and no temporary file; a Save in progress stops the same way. An
// unattended run says how far it is on a terminal's standard error, and a
// signal that ends it says so. No time is asserted: the test waits for what
// the screen shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bdsched/listing.h"
#include "support/tmux_session.h"

namespace bdsched::testing {
namespace {

namespace fs = std::filesystem;
using tmuxtest::output_of;
using tmuxtest::sh_quoted;

constexpr const char* kPeriod = "--from 11/01/2026 --to 11/30/2026 --products B05,B20,D05,D20 ";

// The deliveries of the generated month: enough rows that the run takes
// seconds, and its schedule thousands of pages.
constexpr int kDeliveries = 100000;

std::string bin_dir() {
  const char* bin = std::getenv("DUNMARIS_BIN_DIR");
  return bin && *bin ? bin : "";
}

// The generated month, made once for the tests of this program and removed
// at its end.
struct Month {
  std::string dir, db;
  Month() {
    std::string pattern = ::testing::TempDir() + "bdsched_month_XXXXXX";
    if (!::mkdtemp(pattern.data())) return;
    dir = pattern;
    const std::string file = dir + "/month.db";
    const std::string bin = bin_dir();
    const std::string make = "DATABASE_URL=" + sh_quoted(file) + " " + bin +
                             "/dbinit >/dev/null && " + bin + "/gen_month --deliveries " +
                             std::to_string(kDeliveries) + " | sqlite3 -bail " + sh_quoted(file) +
                             " >/dev/null && sqlite3 " + sh_quoted(file) + " ANALYZE";
    if (std::system(make.c_str()) == 0) db = file;
  }
  ~Month() {
    if (!dir.empty()) fs::remove_all(dir);
  }
};
const std::string& month_database() {
  static const Month month;
  return month.db;
}

// The files of `dir` (not below it) that a run leaves while it writes, or
// leaves behind when it does not finish: the dotted replacements of its
// files and the temporary files of get_mktemp.
std::vector<std::string> temporaries(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".", 0) == 0 || name.rfind("bds", 0) == 0) found.push_back(name);
  }
  return found;
}

class LongMonth : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxtest::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    bin_ = bin_dir();
    ASSERT_FALSE(bin_.empty()) << "DUNMARIS_BIN_DIR names the built programs";
    ASSERT_FALSE(month_database().empty()) << "the generated month could not be made";
    std::string pattern = ::testing::TempDir() + "bdsched_stop_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ + "/home");
    fs::create_directories(dir_ + "/t");
    fs::copy_file(month_database(), dir_ + "/month.db");
    env_ = "HOME=" + dir_ + "/home DATABASE_URL=" + dir_ + "/month.db TMPDIR=t";
    tmux_ = std::make_unique<tmuxtest::TmuxSession>("bdsched_stop",
                                                    "env PS1='clerk$ ' " + env_ + " sh");
    ASSERT_TRUE(tmux_->started());
    keys("'cd " + dir_ + "' Enter");
  }
  void TearDown() override {
    tmux_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  void keys(const std::string& args) { tmux_->keys(args); }
  std::string pane() { return tmux_->pane(); }
  bool wait_for(const std::string& text) { return tmux_->wait_for(text); }

  // Starts the program on the screen and types the period, the codes and
  // the state file's name.
  void start_run(const std::string& state) {
    keys("clear Enter");
    keys("'" + bin_ + "/bdsched; echo EXIT=$?' Enter");
    ASSERT_TRUE(wait_for("Default = $HOME/blender")) << pane();
    keys("'" + state + "' Enter 11/01/2026 11/30/2026 B05 Enter B20 Enter D05 Enter D20");
    ASSERT_TRUE(wait_for("Dyed Bio D20 Prod Code  [D20       ]")) << pane();
    keys("Escape");
  }

  // The count on the progress line now, or -1 when none shows.
  long progress_count() {
    static const std::regex line("Processing report\\.\\.\\. ([0-9,]+) of ([0-9,]+) deliveries");
    std::smatch m;
    const std::string p = pane();
    if (!std::regex_search(p, m, line)) return -1;
    std::string digits = m[1];
    digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
    return std::stol(digits);
  }

  // Waits until the progress line has shown two different counts.
  bool progress_moves() {
    long first = -1;
    for (int i = 0; i < 800; ++i) {
      const long n = progress_count();
      if (n >= 0 && first < 0) first = n;
      if (n >= 0 && first >= 0 && n != first) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::string bin_, dir_, env_;
  std::unique_ptr<tmuxtest::TmuxSession> tmux_;
};

// Control-C then No: the run goes on to the Output menu, and its files are
// those of a run that nobody interrupted. A Save in progress asked to stop
// leaves the file it was to replace as it was.
TEST_F(LongMonth, ControlCThenNoGoesOnAndASaveStopsCleanly) {
  start_run("state.txt");
  ASSERT_TRUE(progress_moves()) << pane();
  keys("C-c");
  ASSERT_TRUE(wait_for("Stop the run? The state file and the schedule stay as they were"))
      << pane();
  keys("n");
  ASSERT_TRUE(wait_for("Output: View  Print  Save  Check  Exit")) << pane();
  keys("S");
  ASSERT_TRUE(wait_for("Save the report as")) << pane();
  keys("'" + dir_ + "/schedule.txt' Enter");
  ASSERT_TRUE(wait_for("The report was saved as text in")) << pane();

  // A PDF of thousands of pages, over a file that is there already.
  const std::string old_pdf = dir_ + "/kept.pdf";
  { std::ofstream(old_pdf) << "last month's schedule\n"; }
  keys("S");
  ASSERT_TRUE(wait_for("Save the report as")) << pane();
  keys("'" + old_pdf + "' Enter");
  ASSERT_TRUE(wait_for("Replace " + old_pdf + "?")) << pane();
  keys("Y");
  ASSERT_TRUE(wait_for("Saving the report as PDF: page ")) << pane();
  keys("C-c");
  ASSERT_TRUE(wait_for("Stop saving? " + old_pdf + " stays as it was")) << pane();
  keys("y");
  ASSERT_TRUE(wait_for("Nothing saved: " + old_pdf + " is as it was")) << pane();
  keys("E");
  ASSERT_TRUE(wait_for("EXIT=0")) << pane();
  EXPECT_EQ(text_of(old_pdf), "last month's schedule\n");
  EXPECT_EQ(temporaries(dir_), std::vector<std::string>{});
  EXPECT_EQ(temporaries(dir_ + "/t"), std::vector<std::string>{});

  // The same month unattended, not interrupted: the same files.
  tmuxtest::Ran r = tmuxtest::run_in_shell("cd " + sh_quoted(dir_) + " && env " + env_ + " " +
                                               bin_ + "/bdsched " + kPeriod +
                                               "--state again.txt --schedule again-schedule.txt",
                                           dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(text_of(dir_ + "/state.txt"), text_of(dir_ + "/again.txt"));
  EXPECT_EQ(text_of(dir_ + "/schedule.txt"), text_of(dir_ + "/again-schedule.txt"));
}

// Control-C then Yes: the run ends, the old state file byte for byte as it
// was, no temporary file left, and the screen says so.
TEST_F(LongMonth, ControlCThenYesLeavesTheOldStateFile) {
  const std::string state = dir_ + "/state.txt";
  { std::ofstream(state) << "MI*last month's filing\n"; }
  start_run("state.txt");
  ASSERT_TRUE(progress_moves()) << pane();
  keys("C-c");
  ASSERT_TRUE(wait_for("Stop the run?")) << pane();
  keys("y");
  ASSERT_TRUE(wait_for("Run stopped: state.txt is as it was")) << pane();
  keys("Enter");
  ASSERT_TRUE(wait_for("EXIT=0")) << pane();
  EXPECT_FALSE(tmux_->alternate_screen()) << "the terminal is left as it was";
  EXPECT_EQ(text_of(state), "MI*last month's filing\n");
  EXPECT_EQ(temporaries(dir_), std::vector<std::string>{});
  EXPECT_EQ(temporaries(dir_ + "/t"), std::vector<std::string>{});
  // The register says the run was stopped, with no file; the archive holds
  // the file it was to replace, kept before the run, and no copy of its own.
  EXPECT_EQ(output_of("sqlite3 " + dir_ +
                      "/month.db 'SELECT bdf_outcome, bdf_sha256 IS NULL, bdf_archive IS NULL "
                      "FROM bd_filing'"),
            "stopped|1|1\n");
  EXPECT_EQ(output_of("ls " + dir_ + "/home/filings"), "2026-11-X-1\n");
  EXPECT_EQ(text_of(dir_ + "/home/filings/2026-11-X-1"), "MI*last month's filing\n");
}

// Unattended on a terminal the run says how far it is on standard error,
// and its one line on standard output follows; a signal that ends it says
// so on standard error, the state file as it was.
TEST_F(LongMonth, AnUnattendedRunShowsProgressOnATerminalAndSaysWhenASignalEndsIt) {
  keys("clear Enter");
  keys("'" + bin_ + "/bdsched " + kPeriod + "--state u.txt; echo EXIT=$?' Enter");
  ASSERT_TRUE(progress_moves()) << pane();
  ASSERT_TRUE(wait_for("EXIT=0")) << pane();
  EXPECT_NE(pane().find("state file " + dir_ + "/u.txt ("), std::string::npos) << pane();

  const std::string state = dir_ + "/home/blender";
  { std::ofstream(state) << "MI*last month's filing\n"; }
  keys("clear Enter");
  keys("'" + bin_ + "/bdsched " + kPeriod + "--state \"\" 2> err.txt & sleep 0; " +
       "echo STARTED' Enter");
  ASSERT_TRUE(wait_for("STARTED")) << pane();
  // Once it reads the month (its error log is made before), it is ended.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  keys("'kill -TERM %1; wait %1; echo EXIT=$?' Enter");
  ASSERT_TRUE(wait_for("EXIT=143")) << pane();
  EXPECT_EQ(text_of(dir_ + "/err.txt"),
            "bdsched: stopped by SIGTERM: the state file " + state + " is as it was\n");
  EXPECT_EQ(text_of(state), "MI*last month's filing\n");
  EXPECT_EQ(temporaries(dir_ + "/home"), std::vector<std::string>{});
}

}  // namespace
}  // namespace bdsched::testing
