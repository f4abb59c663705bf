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
#include <string>
#include <thread>

namespace {

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return s;
}

class TerminalTest : public ::testing::Test {
 public:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "tmux is not installed: the test on a real terminal is skipped";
    demo_ = SCREEN_DEMO;
    ASSERT_TRUE(std::filesystem::exists(demo_)) << demo_;
    dir_ = ::testing::TempDir() + "screen_terminal_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir_);
    tmux_ = "tmux -L dunmaris_screen_" + std::to_string(::getpid()) + " -f /dev/null ";
    ASSERT_EQ(
        std::system((tmux_ + "new-session -d -x 80 -y 24 -s demo \"env PS1='demo$ ' sh\"").c_str()),
        0);
  }
  void TearDown() override {
    if (tmux_.empty()) return;
    std::system((tmux_ + "kill-server 2>/dev/null").c_str());
    std::filesystem::remove_all(dir_);
  }

  void keys(const std::string& args) { std::system((tmux_ + "send-keys -t demo " + args).c_str()); }
  std::string pane() { return run(tmux_ + "capture-pane -p -t demo"); }
  bool alternate_screen() { return run(tmux_ + "display -p -t demo '#{alternate_on}'") == "1\n"; }

  // Waits for the pane to show `text`; the limit only keeps a broken run
  // from hanging the suite.
  bool wait_for(const std::string& text) {
    for (int i = 0; i < 400; ++i) {
      if (pane().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  std::string demo_, dir_, tmux_;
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
       "EXIT=1", "Program stopped in module"},
      {"interrupt key, deferred: a normal end", "", [](TerminalTest& t) { t.keys("C-c"); },
       "EXIT=0", ""},
      {"interrupt key before it is deferred", "--keep-interrupt",
       [](TerminalTest& t) { t.keys("C-c"); }, "EXIT=130", ""},
      {"SIGINT before the interrupt is deferred", "--keep-interrupt",
       [](TerminalTest& t) { std::system(("kill -INT $(cat " + t.dir_ + "/pid)").c_str()); },
       "EXIT=130", ""},
      {"SIGTERM", "",
       [](TerminalTest& t) { std::system(("kill -TERM $(cat " + t.dir_ + "/pid)").c_str()); },
       "EXIT=143", ""},
      {"SIGHUP", "",
       [](TerminalTest& t) { std::system(("kill -HUP $(cat " + t.dir_ + "/pid)").c_str()); },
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
  std::system((tmux_ + "resize-window -t demo -x 70 -y 20").c_str());
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's number tells its status from the one before, and the status
    // from the command line's "EXIT=$?".
    std::string mark = "/" + std::to_string(++n);
    keys("'clear; " + std::string(c.prefix) + demo_ + "; echo EXIT=$?" + mark + "' Enter");
    ASSERT_TRUE(wait_for("EXIT=1" + mark)) << pane();
    std::string p = pane();
    EXPECT_NE(p.find(c.says), std::string::npos) << p;
    EXPECT_FALSE(alternate_screen());
  }
}

}  // namespace
