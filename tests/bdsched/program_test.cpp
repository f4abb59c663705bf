// The built bdsched on a real terminal: in a private tmux server, on the
// demo database (November 2026 of Lakeshore Petroleum Company), the clerk
// types the period and the four codes, accepts, reads and saves the check of
// the state file, saves the printed schedule through the output menu and
// leaves. Both files are then read as filed, and the state file is checked
// again from the command line, as is a copy broken by hand.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "bdsched/listing.h"
#include "support/pdf_text.h"
#include "support/program_folder.h"
#include "support/tmux_session.h"

namespace bdsched::testing {
namespace {

using testpdf::squeezed;
using tmuxtest::output_of;

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// Today as mm/dd/yyyy.
std::string date_of_today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%m/%d/%Y", &tm);
  return buf;
}

// The user running the tests, as the register names who filed.
std::string user_name() {
  const passwd* pw = getpwuid(geteuid());
  return pw ? pw->pw_name : std::to_string(geteuid());
}

// Today as the state file stamps it: yyyymmdd and six zeros.
std::string stamp_of_today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
  return std::string(buf) + "000000";
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxtest::tmux_available())
      GTEST_SKIP() << "tmux is not installed: the run on a real terminal is skipped";
    ASSERT_EQ(testprograms::make_folder("bdsched_program_", bin_, dir_, env_), "");
    ASSERT_TRUE(std::filesystem::exists(bin_ + "/bdsched")) << bin_;
    ASSERT_EQ(std::system(("env " + env_ + " " + bin_ + "/dbinit --demo >/dev/null").c_str()), 0);
    tmux_ = std::make_unique<tmuxtest::TmuxSession>("bdsched_program",
                                                    "env PS1='clerk$ ' " + env_ + " sh");
    ASSERT_TRUE(tmux_->started());
  }
  void TearDown() override {
    tmux_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  void keys(const std::string& args) { tmux_->keys(args); }
  std::string pane() { return tmux_->pane(); }
  bool wait_for(const std::string& text) { return tmux_->wait_for(text); }
  // The program the shell in the pane runs: the shell's one child.
  pid_t program_pid() {
    const std::string shell = tmux_->output("display -p -t t '#{pane_pid}'");
    const std::string child =
        output_of("cat /proc/" + shell.substr(0, shell.find('\n')) + "/task/*/children");
    return std::atoi(child.c_str());
  }

  std::string bin_, dir_, env_;
  std::unique_ptr<tmuxtest::TmuxSession> tmux_;
};

TEST_F(ProgramTest, TheClerkFilesNovember) {
  const std::string before = stamp_of_today();
  // The clerk's TMPDIR is a folder of this test's own, short enough for the
  // schedule's temporary file to be made in it: what the run leaves there is
  // this run's, whatever other runs put in /tmp meanwhile.
  std::filesystem::create_directory(dir_ + "/t");
  keys("'cd " + dir_ + " && TMPDIR=t " + bin_ + "/bdsched; echo EXIT=$?' Enter");
  ASSERT_TRUE(wait_for("Michigan Blender Report")) << pane();
  ASSERT_TRUE(wait_for("Default = $HOME/blender")) << pane();
  // The path stays empty; the dates move on by themselves; the codes are
  // typed in lower case.
  keys("Enter 11/01/2026 11/30/2026 b05 Enter b20 Enter d05 Enter d20");
  ASSERT_TRUE(wait_for("Dyed Bio D20 Prod Code  [D20       ]")) << pane();
  keys("Escape");
  // The state file is checked before the output menu: the check's line (its
  // path shortened from the left when the line would not fit) stands on the
  // message line, and its report is the menu's second report.
  ASSERT_TRUE(wait_for("Output: View  Print  Save  Check  Exit")) << pane();
  EXPECT_NE(pane().find("/home/blender: 17 records, 0 errors, 4 exceptions"), std::string::npos)
      << pane();
  // Above it, the copy of the return in the archive of filings.
  EXPECT_NE(pane().find("An original return; its copy is kept as "), std::string::npos) << pane();
  EXPECT_NE(pane().find("/filings/2026-11-O-1"), std::string::npos) << pane();
  keys("C");
  ASSERT_TRUE(wait_for("Check: View  Print  Save  Exit")) << pane();
  keys("V");
  ASSERT_TRUE(wait_for("17 records, 0 errors, 4 exceptions\n")) << pane();
  // The viewer draws its lines one after the other: each is waited for.
  EXPECT_TRUE(wait_for("Line 5, field 13 (carrier name) \"\": exception:")) << pane();
  keys("Escape");
  ASSERT_TRUE(wait_for("Check: View  Print  Save  Exit")) << pane();
  keys("S");
  ASSERT_TRUE(wait_for("Save the report as")) << pane();
  keys("'" + dir_ + "/check.txt' Enter");
  ASSERT_TRUE(wait_for("The report was saved as")) << pane();
  keys("E");
  ASSERT_TRUE(wait_for("Output: View  Print  Save  Check  Exit")) << pane();
  keys("S");
  ASSERT_TRUE(wait_for("Save the report as")) << pane();
  keys("'" + dir_ + "/schedule.txt' Enter");
  ASSERT_TRUE(wait_for("The report was saved as text in")) << pane();
  keys("S");
  ASSERT_TRUE(wait_for("A path ending in .pdf saves a PDF")) << pane();
  keys("'" + dir_ + "/schedule.pdf' Enter");
  ASSERT_TRUE(wait_for("The report was saved as PDF in")) << pane();
  keys("E");
  ASSERT_TRUE(wait_for("EXIT=0")) << pane();
  const std::string after = stamp_of_today();

  // The state file, each record stamped with the day of the run.
  std::vector<std::string> state = lines_of(dir_ + "/home/blender");
  for (std::string& r : state)
    if (r.size() > after.size() && r.substr(r.size() - after.size()) == after)
      r.replace(r.size() - after.size(), after.size(), before);
  const std::string tail = "MI****";
  auto record = [&](const std::string& codes, const std::string& company,
                    const std::string& carrier, const std::string& document,
                    const std::string& city, const std::string& gallons) {
    return "MI*A*O*BL*11302026*" + codes + "**382719034*BLN-004417*" + company + "*382719034*" +
           carrier + "*" + document + "*J_***" + city + "*MI*******" + city + "*" + tail + gallons +
           "**" + before;
  };
  const std::string company = "Lakeshore Petroleum Company";
  const std::string bulk = "Lakeshore Petroleum Company BULK STORAGE";
  const std::string wolverine = "Wolverine Tank Lines Inc*381234567";
  const std::string ottawa = "Ottawa Bulk Haulers LLC*382987654";
  const std::string city = "Grand Rapids";
  expect_state_file(state,
                    {
                        record("1*160", company, wolverine, "310001*11032026", city, "5600"),
                        record("1*B99", company, wolverine, "310001*11032026", city, "1400"),
                        record("2B*228", company, ottawa, "310002*11052026", city, "1900"),
                        record("2B*D99", company, ottawa, "310002*11052026", city, "100"),
                        record("1*160", company, "*", "310003*11102026", city, "7125"),
                        record("1*B99", company, "*", "310003*11102026", city, "375"),
                        record("1*160", company, wolverine, "310004*11122026", city, "1600"),
                        record("1*B99", company, wolverine, "310004*11122026", city, "400"),
                        record("2B*228", company, wolverine, "310005*11122026", city, "2400"),
                        record("2B*D99", company, wolverine, "310005*11122026", city, "600"),
                        record("1*160", company, ottawa, "310008*11202026", city, "3200"),
                        record("1*B99", company, ottawa, "310008*11202026", city, "800"),
                        record("5*B20", bulk, wolverine, "310001*11032026", city, "7000"),
                        record("6F*D05", bulk, ottawa, "310002*11052026", city, "2000"),
                        record("5*B20", bulk, wolverine, "310004*11122026", city, "2000"),
                        record("6F*D20", bulk, wolverine, "310005*11122026", city, "3000"),
                        record("5*B20", bulk, ottawa, "310008*11202026", city, "4000"),
                    });

  // The printed schedule as saved from the output menu.
  auto purchase = [](const std::string& carrier, const std::string& fein, const std::string& origin,
                     const std::string& dest, const std::string& supplier,
                     const std::string& supplier_fein, const std::string& date,
                     const std::string& document, const std::string& gallons) {
    return at({{1, carrier},
               {16, fein},
               {30, "J"},
               {34, origin},
               {54, dest},
               {74, supplier},
               {105, supplier_fein},
               {120, date},
               {130, "     " + document},
               {150, gallons},
               {165, gallons}});
  };
  auto sale = [](const std::string& carrier, const std::string& fein, const std::string& name,
                 const std::string& date, const std::string& document, const std::string& gallons) {
    return at({{1, carrier},
               {16, fein},
               {30, "J"},
               {74, name},
               {120, date},
               {130, "     " + document},
               {150, gallons},
               {165, gallons}});
  };
  const std::string gl = "Great Lakes Refining LLC", gl_fein = "38-2214567";
  const std::string soy = "Michigan Soy Energy Co", soy_fein = "38-3345120";
  const std::string hoosier = "Hoosier Biofuels Inc", hoosier_fein = "351234987";
  std::vector<std::string> printed = page_header(1, "11/2026", company);
  append(printed, {
                      purchase("Wolverine Ta", "38-1234567", "Muskegon MI", "Zeeland MI", gl,
                               gl_fein, "11/03/2026", "310001", "  5,600"),
                      purchase("Wolverine Ta", "38-1234567", "Muskegon MI", "Zeeland MI", soy,
                               soy_fein, "11/03/2026", "310001", "  1,400"),
                      purchase("Ottawa Bulk", "38-2987654", "Lansing MI", "Hudsonville MI", gl,
                               gl_fein, "11/05/2026", "310002", "  1,900"),
                      purchase("Ottawa Bulk", "38-2987654", "Lansing MI", "Hudsonville MI", hoosier,
                               hoosier_fein, "11/05/2026", "310002", "    100"),
                      // Northern Haulers has no federal id on file: no carrier shows.
                      purchase("", "", "Muskegon MI", "Sault Sainte Ma MI", gl, gl_fein,
                               "11/10/2026", "310003", "  7,125"),
                      purchase("", "", "Muskegon MI", "Sault Sainte Ma MI", soy, soy_fein,
                               "11/10/2026", "310003", "    375"),
                      purchase("Wolverine Ta", "38-1234567", "Lansing MI", "Mount Pleasant MI", gl,
                               gl_fein, "11/12/2026", "310004", "  1,600"),
                      purchase("Wolverine Ta", "38-1234567", "Lansing MI", "Mount Pleasant MI", soy,
                               soy_fein, "11/12/2026", "310004", "    400"),
                      purchase("Wolverine Ta", "38-1234567", "Lansing MI", "Muskegon MI", gl,
                               gl_fein, "11/12/2026", "310005", "  2,400"),
                      purchase("Wolverine Ta", "38-1234567", "Lansing MI", "Muskegon MI", hoosier,
                               hoosier_fein, "11/12/2026", "310005", "    600"),
                      purchase("Ottawa Bulk", "38-2987654", "Muskegon MI", "Holland MI", gl,
                               gl_fein, "11/20/2026", "310008", "  3,200"),
                      purchase("Ottawa Bulk", "38-2987654", "Muskegon MI", "Holland MI", soy,
                               soy_fein, "11/20/2026", "310008", "    800"),
                  });
  append(printed, total_block("Total Purchases:", " 25,500"));
  append(printed, {"", ""});
  append(
      printed,
      {
          sale("Wolverine Ta", "38-1234567", "Ottawa Farms Cooperative", "11/03/2026", "310001",
               "  7,000"),
          sale("Ottawa Bulk", "38-2987654", "Pieter VanderMolen", "11/05/2026", "310002",
               "  2,000"),
          sale("Wolverine Ta", "38-1234567", "Dorota Kowalski", "11/12/2026", "310004", "  2,000"),
          sale("Wolverine Ta", "38-1234567", "Muskegon County Road Comm", "11/12/2026", "310005",
               "  3,000"),
          sale("Ottawa Bulk", "38-2987654", "Retail Sale", "11/20/2026", "310008", "  4,000"),
      });
  append(printed, total_block("Total Sales:", " 18,000"));
  expect_printed(lines_of(dir_ + "/schedule.txt"), filled(printed));

  // The check of the state file, as saved from the output menu: the carrier
  // of 310003 is not on file, so its two records have neither carrier name
  // nor carrier id; the totals agree with the printed schedule's.
  auto no_carrier = [](int line) {
    const std::string at = "Line " + std::to_string(line) + ", field ";
    return std::vector<std::string>{
        at + "13 (carrier name) \"\": exception: is empty: a purchase or sale with no carrier "
             "name",
        at + "14 (carrier id) \"\": exception: is empty: a purchase or sale with no carrier id"};
  };
  std::vector<std::string> check = {"Check of the state file " + dir_ + "/home/blender",
                                    "17 records, 0 errors, 4 exceptions",
                                    "An original return: field 3 is \"O\" on every record.", ""};
  append(check, no_carrier(5));
  append(check, no_carrier(6));
  const std::vector<std::string> totals = {
      "",
      "Totals by schedule and product code",
      "Schedule  Product   Records          Gallons",
      "1         160             4           17,525",
      "1         B99             4            2,975",
      "2B        228             2            4,300",
      "2B        D99             2              700",
      "5         B20             3           13,000",
      "6F        D05             1            2,000",
      "6F        D20             1            3,000",
  };
  append(check, totals);
  std::vector<std::string> after_run = check;
  append(after_run,
         {"", "The state file beside the printed schedule of the same run",
          "                    State file  Printed schedule      Difference    Rounding allows",
          "Total Purchases:        25,500         25,500.00            0.00               6.00",
          "Total Sales:            18,000         17,999.75            0.25               2.50"});
  EXPECT_EQ(lines_of(dir_ + "/check.txt"), after_run);

  // The same file checked later from the command line: the same findings,
  // no schedule to set the totals beside, and no error to fail on.
  std::vector<std::string> later = check;
  append(later, {"", "No printed schedule of the same run to set the totals beside."});
  const std::string cli = bin_ + "/bdsched --check " + dir_ + "/home/blender";
  EXPECT_EQ(output_of(cli), joined(later));
  EXPECT_EQ(std::system((cli + " >/dev/null").c_str()), 0);

  // The output menu removed the temporary file it was handed, and the
  // error log, which recorded nothing, was removed too: nothing of the run
  // stays in its TMPDIR.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir_ + "/t"))
    left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{}) << "left behind in the run's TMPDIR";

  // The PDF holds the schedule's pages, its text the schedule's lines.
  std::vector<std::string> text_lines;
  for (std::string l : lines_of(dir_ + "/schedule.txt")) {
    if (l.rfind("\x1b&l1O", 0) == 0) l.erase(0, 5);
    if (!squeezed(l).empty()) text_lines.push_back(squeezed(l));
  }
  std::vector<std::string> pdf_lines;
  for (const std::vector<std::string>& page : testpdf::text_pages(dir_ + "/schedule.pdf"))
    pdf_lines.insert(pdf_lines.end(), page.begin(), page.end());
  EXPECT_EQ(pdf_lines, text_lines);
  const std::string info = output_of("pdfinfo '" + dir_ + "/schedule.pdf'");
  EXPECT_NE(info.find("Pages:           " +
                      std::to_string(lines_of(dir_ + "/schedule.txt").size() / 49) + "\n"),
            std::string::npos)
      << info;
  EXPECT_NE(info.find("Page size:       792 x 612 pts (letter)"), std::string::npos) << info;

  // The same month unattended writes the same files, byte for byte (and
  // makes no temporary file of the schedule: it writes it where it goes).
  const std::string run = "env " + env_ + " " + bin_ +
                          "/bdsched --from 11/01/2026 --to 11/30/2026 --products b05,b20,d05,d20";
  // November is filed now (by the clerk): each run says so, files a new
  // original return and keeps its copy under the month's next number.
  int copy = 1;
  for (const char* kept : {"schedule.txt", "schedule.pdf"}) {
    const std::string unattended_state = dir_ + "/unattended-blender";
    const std::string schedule = dir_ + "/unattended-" + kept;
    EXPECT_EQ(output_of(run + " --state " + unattended_state + " --schedule " + schedule +
                        " 2>&1; echo rc=$?"),
              "state file " + unattended_state + " (17 records, kept as " + dir_ +
                  "/home/filings/2026-11-O-" + std::to_string(++copy) + "), schedule " + schedule +
                  "; a return for 11/2026 was filed on " + date_of_today() + " by " + user_name() +
                  " (17 records): this one is filed as an original return (--amended files an "
                  "amended one)\nrc=0\n");
    EXPECT_EQ(output_of("cat '" + unattended_state + "'"),
              output_of("cat '" + dir_ + "/home/blender'"));
    EXPECT_EQ(output_of("cat '" + schedule + "'"), output_of("cat '" + dir_ + "/" + kept + "'"))
        << kept;
  }

  // The error log of the run recorded nothing and was removed.
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find("bdsched-"), std::string::npos)
        << "left behind: " << e.path();
}

// `bdsched --check FILE` on a file written earlier, and on a copy broken by
// hand: no database and no terminal; exit 0 without errors, 1 with errors
// (each broken field named), 2 for a file that cannot be read.
TEST(CheckCommand, NamesEachBrokenField) {
  const char* bin = std::getenv("DUNMARIS_BIN_DIR");
  ASSERT_TRUE(bin && *bin) << "DUNMARIS_BIN_DIR names the built programs";
  std::string pattern = ::testing::TempDir() + "bdsched_check_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern;
  auto record = [](const std::string& codes, const std::string& company,
                   const std::string& document, const std::string& gallons) {
    return "MI*A*O*BL*11302026*" + codes + "**382719034*BLN-004417*" + company +
           "*382719034*Wolverine Tank Lines Inc*381234567*" + document +
           "*J_***Grand Rapids*MI*******Grand Rapids*MI****" + gallons + "**20261201000000";
  };
  const std::string company = "Lakeshore Petroleum Company";
  const std::vector<std::string> filed = {
      record("1*160", company, "310001*11032026", "5600"),
      record("1*B99", company, "310001*11032026", "1400"),
      record("5*B20", company + " BULK STORAGE", "310001*11032026", "7000"),
  };
  auto write = [&](const std::string& name, const std::vector<std::string>& lines) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out << joined(lines);
    return dir + "/" + name;
  };
  auto status = [&](const std::string& args) {
    int rc =
        std::system((std::string(bin) + "/bdsched --check " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  };
  // DATABASE_URL names no database at all: the check needs none.
  const std::string env = "env DATABASE_URL=" + dir + "/none/dunmaris.db ";

  const std::string good = write("blender", filed);
  EXPECT_EQ(status(good), 0);
  EXPECT_EQ(
      output_of(env + bin + "/bdsched --check " + good),
      joined({"Check of the state file " + good, "3 records, 0 errors, 0 exceptions",
              "An original return: field 3 is \"O\" on every record.", "",
              "No errors and no exceptions: every record passes every rule.", "",
              "Totals by schedule and product code", "Schedule  Product   Records          Gallons",
              "1         160             1            5,600",
              "1         B99             1            1,400",
              "5         B20             1            7,000", "",
              "No printed schedule of the same run to set the totals beside."}));

  std::vector<std::string> broken = filed;
  broken[0].replace(broken[0].find("*382719034*"), 11, "*38-2719034*");  // field 9
  broken[1].replace(broken[1].find("*11032026*"), 10, "*11312026*");     // field 16
  broken[2].replace(broken[2].find("*7000*"), 6, "*7000.5*");            // field 33
  const std::string hand_broken = write("blender.broken", broken);
  EXPECT_EQ(status(hand_broken), 1);
  const std::string said = output_of(env + bin + "/bdsched --check " + hand_broken);
  EXPECT_NE(said.find("3 records, 3 errors, 0 exceptions"), std::string::npos) << said;
  for (const char* named : {
           "Line 1, field 9 (filer FEIN) \"38-2719034\": error: is not nine digits",
           "Line 2, field 16 (document date) \"11312026\": error: is not a date as mmddyyyy",
           "Line 3, field 33 (gallons) \"7000.5\": error: is not a whole number of gallons",
       })
    EXPECT_NE(said.find(named), std::string::npos) << said;

  // Exceptions alone do not fail the check.
  std::vector<std::string> unusual = filed;
  unusual[2].replace(unusual[2].find("*7000*"), 6, "*-7000*");
  EXPECT_EQ(status(write("blender.unusual", unusual)), 0);

  EXPECT_EQ(status(dir + "/missing"), 2);
  EXPECT_NE(output_of(std::string(bin) + "/bdsched --check " + dir + "/missing 2>&1")
                .find("bdsched: cannot read the state file " + dir + "/missing: No such file"),
            std::string::npos);
  std::filesystem::remove_all(dir);
}

// `bdsched --check` of files that are no state file, in a few megabytes of
// memory (prlimit --as takes from the program all the address space past
// 32 MB): a line of 20 MB of "*", a million empty lines, 20 MB of random
// bytes. Each is a file with errors (exit 1), said as such, never a
// program out of memory; a check that kept a line whole, or an entry per
// line, needs many times the limit.
TEST(CheckCommand, HostileFilesAreCheckedInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
  const char* bin = std::getenv("DUNMARIS_BIN_DIR");
  ASSERT_TRUE(bin && *bin) << "DUNMARIS_BIN_DIR names the built programs";
  if (std::system("prlimit --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no prlimit here";
  std::string pattern = ::testing::TempDir() + "bdsched_hostile_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern;
  const size_t mb = 20 * 1024 * 1024;
  struct File {
    const char* name;
    std::string bytes;
    const char* said;  // in the report
  };
  std::string random(mb, '\0');
  std::mt19937_64 rnd(20);
  for (char& c : random) c = char(rnd());
  const std::vector<File> files = {
      {"line", std::string(mb, '*'), "Line 1, the record: error: is longer than any record can be"},
      {"empty", std::string(1000000, '\n'), "1000000 records, "},
      {"random", random, " errors, "},
  };
  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = dir + "/" + f.name;
    std::ofstream(path, std::ios::binary) << f.bytes;
    const std::string run = std::string("prlimit --as=") + std::to_string(32 * 1024 * 1024) + " " +
                            bin + "/bdsched --check " + path;
    int rc = std::system((run + " > " + dir + "/report 2> " + dir + "/err").c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1) << rc;
    EXPECT_EQ(output_of("cat " + dir + "/err"), "");
    EXPECT_NE(output_of("head -c 2000 " + dir + "/report").find(f.said), std::string::npos)
        << output_of("head -c 2000 " + dir + "/report");
    std::filesystem::remove(path);
  }
  std::filesystem::remove_all(dir);
}

// A run on the screen ended by SIGTERM or SIGHUP leaves the terminal as it
// found it, and its error log says which signal ended it (an empty log
// would be left behind, saying nothing).
// The question of a month filed before, on a real terminal: asked only when
// the register holds a written filing of the month; "n" files a new
// original return, "y" an amended one, whose Output menu offers the
// differences from the earlier filing.
TEST_F(ProgramTest, AMonthFiledBeforeIsAskedAbout) {
  const std::string state = dir_ + "/home/blender";
  const std::string question_end = "amended return? (y/n)";
  // Runs the month with the codes typed, up to the Output menu.
  auto run_month = [&](const std::string& from, const std::string& to) {
    keys("'" + bin_ + "/bdsched; echo EXIT=$?' Enter");
    ASSERT_TRUE(wait_for("Default = $HOME/blender")) << pane();
    keys("Enter " + from + " " + to + " b05 Enter b20 Enter d05 Enter d20");
    ASSERT_TRUE(wait_for("Dyed Bio D20 Prod Code  [D20       ]")) << pane();
    keys("Escape");
  };
  auto field_3 = [&] { return output_of("cut -d'*' -f3 " + state + " | sort -u"); };
  auto leave = [&](int run) {
    keys("E");
    ASSERT_TRUE(wait_for("EXIT=0")) << pane();
    keys("clear Enter");
    ASSERT_TRUE(wait_for("clerk$")) << run;
  };

  // November's first filing: no question.
  run_month("11/01/2026", "11/30/2026");
  ASSERT_TRUE(wait_for("Output: View  Print  Save  Check  Exit")) << pane();
  EXPECT_EQ(pane().find(question_end), std::string::npos) << pane();
  EXPECT_EQ(field_3(), "O\n");
  leave(1);

  // Again: the question names the filing; "n" is a new original return.
  const std::string filed_on = date_of_today();
  run_month("11/01/2026", "11/30/2026");
  ASSERT_TRUE(wait_for(question_end)) << pane();
  EXPECT_NE(pane().find("A return for 11/2026 was filed on " + filed_on + " by " + user_name() +
                        " (17 records). Is this an\namended return? (y/n)"),
            std::string::npos)
      << pane();
  keys("n");
  ASSERT_TRUE(wait_for("Output: View  Print  Save  Check  Exit")) << pane();
  EXPECT_EQ(field_3(), "O\n");
  leave(2);

  // And "y": an amended return, and its differences from the filing before.
  run_month("11/01/2026", "11/30/2026");
  ASSERT_TRUE(wait_for(question_end)) << pane();
  keys("y");
  ASSERT_TRUE(wait_for("Output: View  Print  Save  Check  Differences  Exit")) << pane();
  EXPECT_NE(pane().find("An amended return; its copy is kept as "), std::string::npos) << pane();
  EXPECT_EQ(field_3(), "A\n");
  keys("D");
  ASSERT_TRUE(wait_for("Differences: View  Print  Save  Exit")) << pane();
  EXPECT_NE(pane().find(": 0 added, 0 removed, 0 changed"), std::string::npos) << pane();
  keys("V");
  ASSERT_TRUE(wait_for("Comparison of two state files")) << pane();
  ASSERT_TRUE(wait_for("No record was added, removed or changed.")) << pane();
  keys("Escape");
  ASSERT_TRUE(wait_for("Differences: View  Print  Save  Exit")) << pane();
  keys("E");
  ASSERT_TRUE(wait_for("Output: View  Print  Save  Check  Differences  Exit")) << pane();
  leave(3);

  // October, never filed: no question.
  run_month("10/01/2026", "10/31/2026");
  ASSERT_TRUE(wait_for("Output: View  Print  Save  Check  Exit")) << pane();
  EXPECT_EQ(pane().find(question_end), std::string::npos) << pane();
  leave(4);

  EXPECT_EQ(output_of("ls " + dir_ + "/home/filings"),
            "2026-10-O-1\n2026-11-A-3\n2026-11-O-1\n2026-11-O-2\n");
}

TEST_F(ProgramTest, ASignalThatEndsTheRunIsWrittenIntoItsErrorLog) {
  struct Case {
    int sig;
    const char* entry;
  };
  for (Case c : {Case{SIGTERM, "Stopped by signal TERM"}, Case{SIGHUP, "Stopped by signal HUP"}}) {
    keys("clear Enter");
    keys("'" + bin_ + "/bdsched; echo EXIT=$?' Enter");
    ASSERT_TRUE(wait_for("Default = $HOME/blender")) << pane();
    const pid_t pid = program_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, c.sig), 0) << c.entry;
    ASSERT_TRUE(wait_for("EXIT=" + std::to_string(128 + c.sig))) << pane();
    EXPECT_FALSE(tmux_->alternate_screen()) << c.entry;
    std::vector<std::string> logs;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (e.path().filename().string().rfind("bdsched-", 0) == 0) logs.push_back(e.path());
    ASSERT_EQ(logs.size(), 1u) << c.entry;
    const std::string logged = output_of("cat '" + logs[0] + "'");
    EXPECT_EQ(logged.find('\n'), logged.size() - 1) << "one entry: " << logged;
    EXPECT_NE(logged.find(std::string("  ") + c.entry + "\n"), std::string::npos)
        << "the error log holds: \"" << logged << "\"";
    std::filesystem::remove(logs[0]);
  }
}

// kill -9 at the Output menu: the state file is in its place, and nothing
// else of the run stays behind but its error log, neither the schedule's
// temporary file nor the check's, in TMPDIR, nor a copy of the filing
// beside the state file.
TEST_F(ProgramTest, AKillNineLeavesNoCopyOfTheFiling) {
  std::filesystem::create_directory(dir_ + "/t");
  keys("'cd " + dir_ + " && TMPDIR=t " + bin_ + "/bdsched; echo EXIT=$?' Enter");
  ASSERT_TRUE(wait_for("Default = $HOME/blender")) << pane();
  keys("state Enter 11/01/2026 11/30/2026 b05 Enter b20 Enter d05 Enter d20 Escape");
  ASSERT_TRUE(wait_for("Output: View  Print  Save  Check  Exit")) << pane();
  const pid_t pid = program_pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  ASSERT_TRUE(wait_for("EXIT=137")) << pane();
  keys("reset Enter");
  std::vector<std::string> left, beside;
  // The error log is the run's record, not a copy of the filing: it stays.
  for (const auto& e : std::filesystem::directory_iterator(dir_ + "/t"))
    if (e.path().filename().string().rfind("bdsched-", 0) != 0)
      left.push_back(e.path().filename().string());
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    if (e.path().filename().string().rfind(".state", 0) == 0)
      beside.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{}) << "the run's temporary files stay in TMPDIR";
  EXPECT_EQ(beside, std::vector<std::string>{}) << "a copy of the filing stays beside it";
  EXPECT_EQ(lines_of(dir_ + "/state").size(), 17u);
}

}  // namespace
}  // namespace bdsched::testing
