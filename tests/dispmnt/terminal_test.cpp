// The built program on a real terminal: dispmnt runs in a private tmux
// server on the demo database, started from a directory of its own, and is
// used as store staff use it (find with help, browse, add, change, delete,
// exit), the table read after each change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "error/status.h"
#include "sql/sql.h"
#include "support/tmux_session.h"
#include "value/value.h"

namespace {

using tmuxtest::sh_quoted;

class DispmntTerminalTest : public ::testing::Test {
 public:
  void SetUp() override {
    if (!tmuxtest::tmux_available())
      GTEST_SKIP() << "tmux is not installed: the test on a real terminal is skipped";
    const char* bin = std::getenv("DUNMARIS_BIN_DIR");
    ASSERT_TRUE(bin && *bin) << "DUNMARIS_BIN_DIR names the folder of the built programs";
    bin_ = bin;
    ASSERT_TRUE(std::filesystem::exists(bin_ + "/dispmnt"));
    dir_ = ::testing::TempDir() + "dispmnt_terminal_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir_);
    db_ = dir_ + "/demo.db";
    ASSERT_EQ(std::system(("DATABASE_URL=" + sh_quoted(db_) + " " + sh_quoted(bin_ + "/dbinit") +
                           " --demo >/dev/null")
                              .c_str()),
              0);
    ::setenv("DATABASE_URL", db_.c_str(), 1);
    ASSERT_EQ(rt::try_connect("dunmaris"), 0);
    tmux_ = std::make_unique<tmuxtest::TmuxSession>("dunmaris_dispmnt", "env PS1='pump$ ' sh");
    ASSERT_TRUE(tmux_->started());
  }
  void TearDown() override {
    rt::disconnect();
    ::unsetenv("DATABASE_URL");
    if (!tmux_) return;
    tmux_.reset();
    std::filesystem::remove_all(dir_);
  }

  void keys(const std::string& args) { tmux_->keys(args); }
  void text(const std::string& s) { tmux_->text(s); }
  std::string pane() { return tmux_->pane(); }
  // Line n of the pane (from 1).
  std::string line(int n) {
    std::istringstream in(pane());
    std::string l;
    for (int i = 1; std::getline(in, l); ++i)
      if (i == n) return l;
    return "";
  }

  // Waits until `ok` holds; the limit only keeps a broken run from hanging.
  bool wait_until(const std::function<bool()>& ok) {
    for (int i = 0; i < 400; ++i) {
      if (ok()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  bool wait_for(const std::string& shown) {
    return wait_until([&] { return pane().find(shown) != std::string::npos; });
  }
  // The stored pump 2/8: its last price, "" when there is no such pump.
  std::string pump_2_8() {
    rt::Decimal<8, 4> price;
    rt::Status s = rt::try_select_one(
        "SELECT rspf_last_price FROM rs_pump WHERE rspf_prft_ctr=2 AND "
        "rspf_pumpnum=8",
        {}, rt::into(price));
    return s == 0 ? price.to_text() : "";
  }

  // Starts dispmnt on the demo database and waits for its menu.
  void start_dispmnt() {
    keys(sh_quoted("cd " + sh_quoted(dir_) + " && DATABASE_URL=" + sh_quoted(db_) + " " +
                   sh_quoted(bin_ + "/dispmnt") + "; echo EXIT=$?") +
         " Enter");
    ASSERT_TRUE(wait_for("Codes: Find  Add  Exit")) << pane();
  }
  std::string bin_, dir_, db_;
  std::unique_ptr<tmuxtest::TmuxSession> tmux_;
};

TEST_F(DispmntTerminalTest, StoreStaffFindBrowseAddChangeAndDelete) {
  // Started from a directory without the help file: it is found beside the
  // program.
  keys(sh_quoted("cd " + sh_quoted(dir_) + " && DATABASE_URL=" + sh_quoted(db_) + " " +
                 sh_quoted(bin_ + "/dispmnt") + "; echo EXIT=$?") +
       " Enter");
  ASSERT_TRUE(wait_for("Codes: Find  Add  Exit")) << pane();
  EXPECT_NE(line(1).find("Pump Maintenance"), std::string::npos) << pane();

  keys("f");
  ASSERT_TRUE(wait_for("CTRL-W: Help")) << pane();
  keys("C-w");
  ASSERT_TRUE(wait_for("a:b")) << pane();
  keys("Enter");
  ASSERT_TRUE(wait_until([&] { return pane().find("a:b") == std::string::npos; })) << pane();
  text("2");
  keys("Escape");
  ASSERT_TRUE(wait_for("Holland Travel Center")) << pane();
  EXPECT_EQ(line(7), "   Pump Number     [    1]") << pane();
  EXPECT_NE(pane().find("Codes: Find  Next  Previous  Add  Change  Delete  Exit"),
            std::string::npos);

  keys("n");
  ASSERT_TRUE(wait_until([&] { return line(7) == "   Pump Number     [    2]"; })) << pane();
  keys("p");
  ASSERT_TRUE(wait_until([&] { return line(7) == "   Pump Number     [    1]"; })) << pane();
  keys("p");
  ASSERT_TRUE(wait_for("No more rows in that direction")) << pane();

  // Add pump 2/8.
  keys("a");
  ASSERT_TRUE(wait_for("F4 or CTRL-F: Lookup list")) << pane();
  for (const char* v : {"2", "8", "gas", "UNL87", "n", "001", "T1", "retail"}) {
    text(v);
    keys("Enter");
  }
  text("3.199");
  ASSERT_TRUE(wait_for("Retail Gasoline Sales")) << pane();
  keys("Escape");
  ASSERT_TRUE(wait_until([&] { return pump_2_8() == "3.1990"; })) << pane();
  ASSERT_TRUE(wait_for("Codes: Find  Add  Exit")) << pane();

  // Change its price.
  keys("f");
  ASSERT_TRUE(wait_for("CTRL-W: Help")) << pane();
  text("2");
  keys("Tab");
  text("8");
  keys("Escape");
  ASSERT_TRUE(wait_until([&] { return line(7) == "   Pump Number     [    8]"; })) << pane();
  keys("c");
  ASSERT_TRUE(wait_for("Enter the pump class for this pump")) << pane();
  for (int i = 0; i < 6; ++i) keys("Enter");
  ASSERT_TRUE(wait_for("Enter the last entered price")) << pane();
  text("3.459");
  keys("Escape");
  ASSERT_TRUE(wait_until([&] { return pump_2_8() == "3.4590"; })) << pane();

  // Delete it.
  ASSERT_TRUE(wait_for("Codes:")) << pane();
  keys("d");
  ASSERT_TRUE(wait_for("Are you sure you want to delete this?")) << pane();
  keys("y");
  ASSERT_TRUE(wait_until([&] { return pump_2_8().empty(); })) << pane();
  ASSERT_TRUE(wait_until([&] { return line(6).find("[     ]") != std::string::npos; })) << pane();

  keys("e");
  ASSERT_TRUE(wait_for("EXIT=0")) << pane();
}

// Keys the forms cannot take beep on a real terminal: the bell is read from
// what the program writes to it.
TEST_F(DispmntTerminalTest, AKeyTheFormsCannotTakeBeeps) {
  const std::string written = dir_ + "/written";
  auto bells = [&] {
    std::string out = tmuxtest::output_of("cat " + sh_quoted(written) + " 2>/dev/null");
    return std::count(out.begin(), out.end(), '\a');
  };
  start_dispmnt();
  tmux_->command("pipe-pane -t t -o " + sh_quoted("cat >> " + sh_quoted(written)));
  keys("a");
  ASSERT_TRUE(wait_for("F4 or CTRL-F: Lookup list")) << pane();
  EXPECT_EQ(line(6), "   Profit Center   [     ]        [                                     ]");
  EXPECT_EQ(bells(), 0);

  text("\u00e9");  // e acute, two bytes of UTF-8
  EXPECT_TRUE(wait_until([&] { return bells() == 1; })) << "bells: " << bells();
  text("1");
  ASSERT_TRUE(wait_until([&] { return line(6).find("[1    ]") != std::string::npos; })) << pane();
  EXPECT_EQ(bells(), 1) << "one bell for the one character";

  text("23456");  // one past the end of the full field
  EXPECT_TRUE(wait_until([&] { return bells() == 2; })) << "bells: " << bells();
  EXPECT_EQ(line(6), "   Profit Center   [12345]        [                                     ]");
  EXPECT_EQ(tmux_->cursor(), "6,25") << "on the field's last position";

  keys("C-c");
  ASSERT_TRUE(wait_for("Codes: Find  Add  Exit")) << pane();
  keys("e");
  ASSERT_TRUE(wait_for("EXIT=0")) << pane();
}

// The terminal resized in the middle of an entry: one line asks for room,
// keys wait, and the entry goes on where it was once the window is large
// enough again.
TEST_F(DispmntTerminalTest, AResizeMidEntryLosesNothing) {
  const std::string ask = "Make the window at least 24 lines by 80 columns (it is 20 by 70)";
  const std::string typed =
      "   Pump Class      [GA   ]        [                                     ]";
  start_dispmnt();
  keys("a");
  ASSERT_TRUE(wait_for("F4 or CTRL-F: Lookup list")) << pane();
  for (const char* v : {"2", "8"}) {
    text(v);
    keys("Enter");
  }
  text("ga");
  ASSERT_TRUE(wait_until([&] { return line(9) == typed; })) << pane();
  EXPECT_EQ(tmux_->cursor(), "9,23");

  tmux_->command("resize-window -t t -x 70 -y 20");
  ASSERT_TRUE(wait_for(ask)) << pane();
  EXPECT_EQ(pane(), ask + "\n" + std::string(19, '\n')) << "one line, and nothing else";
  EXPECT_EQ(tmux_->cursor(), "1," + std::to_string(ask.size() + 1));
  text("s");  // not taken while the window is too small
  keys("Escape");

  tmux_->command("resize-window -t t -x 80 -y 24");
  ASSERT_TRUE(wait_until([&] { return line(9) == typed; })) << pane();
  EXPECT_NE(line(1).find("Pump Maintenance"), std::string::npos) << pane();
  EXPECT_EQ(line(2), "ESC: Accept   CTRL-C: Cancel   F4 or CTRL-F: Lookup list");
  EXPECT_EQ(line(6), "   Profit Center   [    2]        [Holland Travel Center                ]");
  EXPECT_EQ(line(23), "Enter the pump class for this pump");
  EXPECT_EQ(tmux_->cursor(), "9,23") << "where the entry was";

  text("s");
  keys("Enter");
  for (const char* v : {"UNL87", "n", "001", "T1", "retail"}) {
    text(v);
    keys("Enter");
  }
  text("3.199");
  keys("Escape");
  ASSERT_TRUE(wait_until([&] { return pump_2_8() == "3.1990"; })) << pane();
  rt::Char<5> cls;
  rt::select_one("SELECT rspf_class FROM rs_pump WHERE rspf_prft_ctr=2 AND rspf_pumpnum=8", {},
                 rt::into(cls));
  EXPECT_EQ(cls.clipped(), "GAS");
  ASSERT_TRUE(wait_for("Codes: Find  Add  Exit")) << pane();
  keys("e");
  ASSERT_TRUE(wait_for("EXIT=0")) << pane();
}

}  // namespace
