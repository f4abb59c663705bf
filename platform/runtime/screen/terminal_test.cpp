// The ncurses terminal on a real terminal: the screen demo runs in a private
// tmux server, shows its form, and ends in the ways a program ends. After
// each, the shell's prompt and the program's last words must be on a normal
// screen again, with the terminal modes as they were before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "support/tmux_session.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return s;
}

class TerminalTest : public ::testing::Test {
 public:
  void SetUp() override {
    if (!tmuxtest::tmux_available())
      GTEST_SKIP() << "tmux is not installed: the test on a real terminal is skipped";
    demo_ = SCREEN_DEMO;
    ASSERT_TRUE(std::filesystem::exists(demo_)) << demo_;
    dir_ = ::testing::TempDir() + "screen_terminal_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir_);
    tmux_ = std::make_unique<tmuxtest::TmuxSession>("dunmaris_screen", "env PS1='demo$ ' sh");
    ASSERT_TRUE(tmux_->started());
  }
  void TearDown() override {
    if (!tmux_) return;
    tmux_.reset();
    std::filesystem::remove_all(dir_);
  }

  void keys(const std::string& args) { tmux_->keys(args); }
  std::string pane() { return tmux_->pane(); }
  bool alternate_screen() { return tmux_->alternate_screen(); }
  bool wait_for(const std::string& text) { return tmux_->wait_for(text, 400); }

  std::string demo_, dir_;
  std::unique_ptr<tmuxtest::TmuxSession> tmux_;
};

TEST_F(TerminalTest, EveryWayOutGivesTheTerminalBack) {
  struct Case {
    const char* name;
    const char* args;
    std::function<void(TerminalTest&)> end;
    const char* exit;
    const char* says;  // the program's last words, "" for none
  } cases[] = {
      {"standard error check", "", [](TerminalTest& t) { t.keys("abc Tab 99999 Escape"); },
       "EXIT=1", "Program stopped in an assignment: status -1214."},
      {"interrupt key, deferred: a normal end", "", [](TerminalTest& t) { t.keys("C-c"); },
       "EXIT=0", ""},
      {"interrupt key before it is deferred", "--keep-interrupt",
       [](TerminalTest& t) { t.keys("C-c"); }, "EXIT=130", ""},
      {"SIGINT before the interrupt is deferred", "--keep-interrupt",
       [](TerminalTest& t) {
         EXPECT_EQ(std::system(("kill -INT $(cat " + t.dir_ + "/pid)").c_str()), 0);
       },
       "EXIT=130", ""},
      {"SIGTERM", "",
       [](TerminalTest& t) {
         EXPECT_EQ(std::system(("kill -TERM $(cat " + t.dir_ + "/pid)").c_str()), 0);
       },
       "EXIT=143", ""},
      {"SIGHUP", "",
       [](TerminalTest& t) {
         EXPECT_EQ(std::system(("kill -HUP $(cat " + t.dir_ + "/pid)").c_str()), 0);
       },
       "EXIT=129", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys("'clear; stty -g > " + dir_ + "/before' Enter");
    keys("'" + demo_ + " --pid-file " + dir_ + "/pid " + c.args + "' Enter");
    ASSERT_TRUE(wait_for("Delivery ticket")) << pane();
    ASSERT_TRUE(wait_for("Enter the carrier code")) << pane();  // waiting for a key now
    EXPECT_TRUE(alternate_screen());
    c.end(*this);
    for (int i = 0; i < 400 && alternate_screen(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // The shell asks after the program, on the terminal the program left.
    keys("'echo EXIT=$?; stty -g > " + dir_ + "/after' Enter");
    ASSERT_TRUE(wait_for(c.exit)) << pane();
    std::string after = pane();
    EXPECT_FALSE(alternate_screen());
    EXPECT_NE(after.find("demo$ "), std::string::npos) << after;
    EXPECT_EQ(after.find("Delivery ticket"), std::string::npos) << after;
    if (*c.says) {
      EXPECT_NE(after.find(c.says), std::string::npos) << after;
    }
    for (int i = 0; i < 100 && read_file(dir_ + "/after").empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(read_file(dir_ + "/after"), read_file(dir_ + "/before"));
    std::filesystem::remove(dir_ + "/after");
  }
}

TEST_F(TerminalTest, ATerminalThatCannotServeIsRefusedPlainly) {
  struct Case {
    const char* name;
    const char* prefix;  // before the program on the command line
    const char* says;
  } cases[] = {
      {"unknown terminal type", "TERM=nosuchterm ",
       "The terminal type \"nosuchterm\" is not known here"},
      {"input not a terminal", "true | ", "This program needs a terminal"},
      {"too small", "", "The screen must be at least 24 lines by 80 columns"},
  };
  tmux_->command("resize-window -t t -x 70 -y 20");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's number tells its status from the one before, and the status
    // from the command line's "EXIT=$?".
    std::string mark = std::string("/").append(std::to_string(++n));
    keys("'clear; " + std::string(c.prefix) + demo_ + "; echo EXIT=$?" + mark + "' Enter");
    ASSERT_TRUE(wait_for("EXIT=1" + mark)) << pane();
    std::string p = pane();
    EXPECT_NE(p.find(c.says), std::string::npos) << p;
    EXPECT_FALSE(alternate_screen());
  }
}

}  // namespace
