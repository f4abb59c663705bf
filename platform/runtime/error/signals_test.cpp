// A signal that ends the run: the files registered for it go, the error log
// says which signal it was, and the process still ends by the signal.
#include "error/signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>

#include "error/errorlog.h"
#include "support/file_text.h"

namespace rt {
namespace {

using testfiles::file_text;

bool exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

// The seconds since the epoch of a stamp "mm/dd/yyyy hh:mm:ss" in local time.
std::time_t stamp_time(const std::string& stamp) {
  std::tm tm{};
  if (!::strptime(stamp.c_str(), "%m/%d/%Y %H:%M:%S", &tm)) return -1;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

class SignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "signalsXXXXXX";
    ASSERT_NE(::mkdtemp(dir_.data()), nullptr);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string file(const std::string& name, const std::string& text) {
    std::string p = dir_ + "/" + name;
    std::ofstream(p) << text;
    return p;
  }
  std::string dir_;
};

TEST_F(SignalsTest, TheSignalIsWrittenIntoTheLogAndTheFilesGo) {
  struct Case {
    int sig;
    const char* entry;
  };
  const Case cases[] = {
      {SIGTERM, "Stopped by signal TERM"},
      {SIGINT, "Stopped by signal INT"},
      {SIGHUP, "Stopped by signal HUP"},
      {SIGUSR1, "Stopped by signal 10"},
  };
  static_assert(SIGUSR1 == 10, "the case names SIGUSR1 by its number on Linux");
  for (const Case& c : cases) {
    const std::string log = file("run.log", "");
    const std::string temporary = file("schedule", "half a schedule");
    const std::string kept = file("kept", "not registered");
    const std::time_t before = std::time(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (startlog(log) != 0) ::_exit(3);
      int slot = remove_at_signal(temporary);
      if (slot < 0) ::_exit(4);
      end_on_signals_removing_files();
      if (c.sig == SIGUSR1) std::signal(SIGUSR1, [](int sig) { end_by_signal(sig); });
      std::raise(c.sig);
      ::_exit(5);  // not reached: the signal ends the process
    }
    int st = 0;
    ASSERT_EQ(::waitpid(child, &st, 0), child);
    const std::time_t after = std::time(nullptr);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == c.sig) << c.entry << ": status " << st;
    EXPECT_FALSE(exists(temporary)) << c.entry;
    EXPECT_TRUE(exists(kept)) << c.entry;
    const std::string logged = file_text(log);
    std::smatch m;
    ASSERT_TRUE(
        std::regex_match(logged, m,
                         std::regex("([0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2})"
                                    "  (.*)\n")))
        << c.entry << ": the log holds \"" << logged << "\"";
    EXPECT_EQ(m[2].str(), c.entry);
    const std::time_t stamped = stamp_time(m[1].str());
    EXPECT_GE(stamped, before) << m[1].str();
    EXPECT_LE(stamped, after) << m[1].str();
  }
}

TEST_F(SignalsTest, WithoutALogTheFilesStillGo) {
  const std::string temporary = file("schedule", "half a schedule");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    stoplog();
    if (remove_at_signal(temporary) < 0) ::_exit(4);
    end_on_signals_removing_files();
    std::raise(SIGTERM);
    ::_exit(5);
  }
  int st = 0;
  ASSERT_EQ(::waitpid(child, &st, 0), child);
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM) << st;
  EXPECT_FALSE(exists(temporary));
}

// Slots are given back and taken again; a path longer than a slot, or one
// more file than there are slots, is refused (-1) and left to the
// clean-ups.
TEST_F(SignalsTest, SlotsAreGivenBackAndBounded) {
  std::vector<int> slots;
  for (int i = 0; i < kSignalFiles; ++i) {
    int slot = remove_at_signal(dir_ + "/f" + std::to_string(i));
    ASSERT_GE(slot, 0) << i;
    slots.push_back(slot);
  }
  EXPECT_EQ(remove_at_signal(dir_ + "/one too many"), -1);
  forget_at_signal(slots[3]);
  EXPECT_EQ(remove_at_signal(dir_ + "/again"), slots[3]);
  EXPECT_EQ(remove_at_signal(std::string(5000, 'x')), -1);
  for (int slot : slots) forget_at_signal(slot);
  forget_at_signal(-1);  // a refused file's slot: nothing to give back
  EXPECT_GE(remove_at_signal(std::string(5000, 'x').substr(0, 4000)), 0);
  for (int i = 0; i < kSignalFiles; ++i) forget_at_signal(i);
}

}  // namespace
}  // namespace rt
