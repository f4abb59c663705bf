// The built bdsched on a real terminal: in a private tmux server, on the
// demo database (November 2026 of Lakeshore Petroleum Company), the clerk
// types the period and the four codes, accepts, saves the printed schedule
// through the output menu and leaves. Both files are then read as filed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "bdsched/listing.h"
#include "support/tmux_session.h"

namespace bdsched::testing {
namespace {

using tmuxtest::output_of;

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
    const char* bin = std::getenv("DUNMARIS_BIN_DIR");
    ASSERT_TRUE(bin && *bin) << "DUNMARIS_BIN_DIR names the built programs";
    bin_ = bin;
    ASSERT_TRUE(std::filesystem::exists(bin_ + "/bdsched")) << bin_;
    std::string pattern = ::testing::TempDir() + "bdsched_program_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::create_directories(dir_ + "/home");
    env_ = "HOME=" + dir_ + "/home DATABASE_URL=" + dir_ + "/dunmaris.db TMPDIR=" + dir_;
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

  std::string bin_, dir_, env_;
  std::unique_ptr<tmuxtest::TmuxSession> tmux_;
};

TEST_F(ProgramTest, TheClerkFilesNovember) {
  const std::string before = stamp_of_today();
  const auto started = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(2);
  keys("'" + bin_ + "/bdsched; echo EXIT=$?' Enter");
  ASSERT_TRUE(wait_for("Michigan Blender Report")) << pane();
  ASSERT_TRUE(wait_for("Default = $HOME/blender")) << pane();
  // The path stays empty; the dates move on by themselves; the codes are
  // typed in lower case.
  keys("Enter 11/01/2026 11/30/2026 b05 Enter b20 Enter d05 Enter d20");
  ASSERT_TRUE(wait_for("Dyed Bio D20 Prod Code  [D20       ]")) << pane();
  keys("Escape");
  ASSERT_TRUE(wait_for("Output: View  Print  Save  Exit")) << pane();
  EXPECT_NE(pane().find("Report finished: 10 rows"), std::string::npos) << pane();
  keys("S");
  ASSERT_TRUE(wait_for("Save the report as")) << pane();
  keys("'" + dir_ + "/schedule.txt' Enter");
  ASSERT_TRUE(wait_for("The report was saved as")) << pane();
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

  // The output menu keeps the temporary file it was handed; this test's
  // copy goes with the test.
  const std::string saved = output_of("cat '" + dir_ + "/schedule.txt'");
  for (const auto& e : std::filesystem::directory_iterator("/tmp"))
    if (e.path().filename().string().rfind("bds", 0) == 0 &&
        e.path().filename().string().size() == 9 && e.is_regular_file() &&
        e.last_write_time() >= started && output_of("cat '" + e.path().string() + "'") == saved)
      std::filesystem::remove(e.path());

  // The error log of the run recorded nothing and was removed.
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find("bdsched-"), std::string::npos)
        << "left behind: " << e.path();
}

}  // namespace
}  // namespace bdsched::testing
