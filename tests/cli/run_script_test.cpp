// ./run, the README's first command, on a tree that has not been built: the
// build's own progress shows while the build runs, and a build that fails
// shows its errors and starts nothing. The tree is a copy of ./run beside
// stand-ins for the scripts it calls and for the program it starts, so that
// the test waits on no real build.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/tmux_session.h"

namespace fs = std::filesystem;

namespace {

void write_script(const fs::path& p, const std::string& body) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "#!/bin/sh\n" << body;
  fs::permissions(p, fs::perms::owner_all);
}

class RunScript : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxtest::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    std::string pattern = (fs::temp_directory_path() / "dunmaris-run-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::copy_file(fs::path(DUNMARIS_SOURCE_DIR) / "run", dir_ / "run");
    write_script(dir_ / "scripts/install-deps", "exit 0\n");
    write_script(dir_ / "build/bin/dispmnt", "echo dispmnt started\n");
  }
  void TearDown() override {
    tmux_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Starts ./run dispmnt in a terminal, with a database named so that it
  // makes none.
  void start() {
    tmux_ = std::make_unique<tmuxtest::TmuxSession>(
        "dunmaris_run", "cd " + tmuxtest::sh_quoted(dir_.string()) +
                            " && DATABASE_URL=none.db ./run dispmnt; echo EXIT=$?; sleep 60");
    ASSERT_TRUE(tmux_->started());
  }

  fs::path dir_;
  std::unique_ptr<tmuxtest::TmuxSession> tmux_;
};

TEST_F(RunScript, TheBuildsProgressShowsWhileItRuns) {
  // The build's first step, then a wait until the test has seen it.
  write_script(dir_ / "scripts/build",
               "echo '[1/2] Building CXX object src/dispmnt/main.cpp.o'\n"
               "while [ ! -e go ]; do sleep 0.05; done\n"
               "echo '[2/2] Linking CXX executable bin/dispmnt'\n");
  start();
  EXPECT_TRUE(tmux_->wait_for("[1/2] Building CXX object src/dispmnt/main.cpp.o"))
      << "the build runs with nothing shown but: " << tmux_->pane();
  std::ofstream(dir_ / "go") << "";
  EXPECT_TRUE(tmux_->wait_for("EXIT=0")) << tmux_->pane();
  const std::string pane = tmux_->pane();
  EXPECT_NE(pane.find("Building the suite in build/ ..."), std::string::npos) << pane;
  EXPECT_NE(pane.find("[2/2] Linking CXX executable bin/dispmnt"), std::string::npos) << pane;
  EXPECT_NE(pane.find("dispmnt started"), std::string::npos) << pane;
}

TEST_F(RunScript, AFailedBuildShowsItsErrorsAndStartsNothing) {
  write_script(dir_ / "scripts/build",
               "echo '[1/2] Building CXX object src/dispmnt/main.cpp.o'\n"
               "echo 'main.cpp:1:1: error: expected declaration' >&2\n"
               "exit 1\n");
  start();
  EXPECT_TRUE(tmux_->wait_for("EXIT=1")) << tmux_->pane();
  const std::string pane = tmux_->pane();
  EXPECT_NE(pane.find("main.cpp:1:1: error: expected declaration"), std::string::npos) << pane;
  EXPECT_NE(pane.find("The build failed; nothing was started."), std::string::npos) << pane;
  EXPECT_EQ(pane.find("dispmnt started"), std::string::npos) << pane;
}

}  // namespace
