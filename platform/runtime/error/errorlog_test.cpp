// The error log: its dated entries, stamped from the runtime clock, and the
// count of the error reports among them.
#include "error/errorlog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>

#include "clock/clock.h"
#include "support/file_text.h"

namespace rt {
namespace {

using testfiles::file_text;

// Compares the log file's exact text, which needs a known time and a known zone. The fixture
// therefore sets TZ to UTC and gives each test its own temporary file, while a test sets the clock
// itself. TearDown closes the log before it removes the file and puts the zone back for later
// tests.
class ErrorLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) old_tz_ = tz;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    path_ = ::testing::TempDir() + "errorlogXXXXXX";
    int fd = ::mkstemp(path_.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  void TearDown() override {
    stoplog();
    set_clock({});
    ::unlink(path_.c_str());
    if (old_tz_)
      ::setenv("TZ", old_tz_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  std::string path_;
  // Holds no value when TZ was unset, so TearDown can unset it again instead of leaving it empty.
  std::optional<std::string> old_tz_;
};

TEST_F(ErrorLogTest, EntriesAreDatedFromTheRuntimeClock) {
  namespace ch = std::chrono;
  set_clock([] {
    return ch::sys_days{ch::year{2026} / 12 / 18} + ch::hours{15} + ch::minutes{20} +
           ch::seconds{42};
  });
  errorlog("before the log is started");  // goes nowhere
  ASSERT_EQ(startlog(path_), 0);
  EXPECT_TRUE(log_started());
  EXPECT_EQ(log_path(), path_);
  errorlog("connected");
  // This text brings its own newline and gets no second one; "connected" has none and is given
  // one. Only this entry is counted, hence the 1 below.
  errorlog_report("Program stopped in module m at line 3: status -206.\n");
  set_clock([] { return ch::sys_days{ch::year{2027} / 1 / 5} + ch::hours{9}; });
  errorlog("done");
  EXPECT_EQ(errors_logged(), 1);
  EXPECT_EQ(file_text(path_),
            "12/18/2026 15:20:42  connected\n"
            "12/18/2026 15:20:42  Program stopped in module m at line 3: status -206.\n"
            "01/05/2027 09:00:00  done\n");
  stoplog();
  EXPECT_FALSE(log_started());
  errorlog("after the log is stopped");
  EXPECT_EQ(file_text(path_).find("after"), std::string::npos);
}

TEST_F(ErrorLogTest, ALogIsAppendedToAndMadePrivate) {
  { std::ofstream(path_) << "an earlier run\n"; }
  ::chmod(path_.c_str(), 0644);
  ASSERT_EQ(startlog(path_), 0);
  errorlog("this run");
  EXPECT_EQ(file_text(path_).rfind("an earlier run\n", 0), 0u) << file_text(path_);
  EXPECT_NE(file_text(path_).find("  this run\n"), std::string::npos) << file_text(path_);
  ::unlink(path_.c_str());
  stoplog();
  // The path no longer exists, so the file is created here and its mode comes from startlog(), not
  // from the 0644 set above.
  ASSERT_EQ(startlog(path_), 0);  // made anew
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // path_ is a regular file, so a path that goes through it as a folder cannot be opened.
  EXPECT_EQ(startlog(path_ + "/no-such-folder/log"), err::kFile);
}

}  // namespace
}  // namespace rt
