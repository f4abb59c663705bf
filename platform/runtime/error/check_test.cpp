// The standard error check: the report it gives and the log entry it leaves.
#include "error/check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "error/errorlog.h"
#include "support/file_text.h"

namespace rt {
namespace {

// Exercises the standard check in two ways. Under a FaultTrap a fault arrives as a FaultException
// whose fields can be compared in this process; in the death tests a child process really ends,
// and the test reads its exit code, its standard error and the log file it left. status is shared
// by the whole process, so a test that makes it negative here sets it back to 0.
TEST(ErrorCheck, PassesNonNegativeStatus) {
  FaultTrap trap;
  status = 100;
  EXPECT_NO_THROW(error_check());
  status = 0;
  EXPECT_NO_THROW(error_check());
}

TEST(ErrorCheck, ReportsModuleLineStatusAndMessage) {
  FaultTrap trap;
  status = err::kUnique;
  sqlca.sqlcode = err::kUnique;
  sqlca.sqlerrm = "UNIQUE constraint failed: rs_pump.rspf_prft_ctr";
  // The check's location is a default argument, evaluated where it is called, so the expected line
  // is that of the call two lines down; a line inserted between them breaks the comparison.
  int line = __LINE__ + 2;
  try {
    error_check();
    FAIL();
  } catch (const FaultException& e) {
    EXPECT_EQ(e.fault.module, "check_test");
    EXPECT_EQ(e.fault.line, line);
    EXPECT_EQ(e.fault.report(),
              "Program stopped in module check_test at line " + std::to_string(line) +
                  ": status -268. UNIQUE constraint failed: rs_pump.rspf_prft_ctr");
  }
  status = 0;
}

TEST(ErrorCheckDeathTest, EndsProcessAndLogs) {
  char path[] = "/tmp/errlogXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // The log, the clean-up and the negative status are set inside the statement, which runs in the
  // child, so none of them carries over to later tests; only the file on disk is shared.
  EXPECT_EXIT(
      {
        if (startlog(path) != 0) std::exit(2);  // no log: the test fails on the exit code
        add_cleanup([] { fprintf(stderr, "terminal restored\n"); });
        sqlca.sqlcode = status = err::kNoTable;
        sqlca.sqlerrm = "no such table: rs_pump";
        error_check();
      },
      testing::ExitedWithCode(1), "terminal restored\n.*status -206. no such table: rs_pump");
  const std::string logged = testfiles::file_text(path);
  EXPECT_NE(logged.find("status -206. no such table: rs_pump"), std::string::npos) << logged;
  EXPECT_EQ(logged[2], '/') << "entries begin with the date: " << logged;
  unlink(path);
}

// What a program's entry does with an exception that reaches it.
int entry_that_throws(bool known) try {
  if (known) throw std::runtime_error("std::get: wrong index for variant");
  // An int has no what() text, which leads to the "unknown type" message expected below.
  throw 42;
} catch (...) {
  stop_on_exception();
}

TEST(ErrorCheckDeathTest, AnExceptionAtTheEntryIsLoggedAndEndsTheProgram) {
  char path[] = "/tmp/errlogXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EXIT(
      {
        if (startlog(path) != 0) std::exit(2);
        add_cleanup([] { fprintf(stderr, "terminal restored\n"); });
        entry_that_throws(true);
      },
      testing::ExitedWithCode(1),
      "terminal restored\nProgram stopped in module check_test at line [0-9]+: status -3004. "
      "Unexpected error: std::get: wrong index for variant");
  const std::string logged = testfiles::file_text(path);
  EXPECT_NE(logged.find("status -3004. Unexpected error: std::get"), std::string::npos) << logged;
  unlink(path);

  // Set only after the death test: a child that had the trap alive would throw instead of ending
  // with exit status 1.
  FaultTrap trap;
  try {
    entry_that_throws(false);
  } catch (const FaultException& e) {
    EXPECT_EQ(e.fault.code, err::kUnexpected);
    EXPECT_EQ(e.fault.module, "check_test");
    EXPECT_EQ(e.fault.message, "Unexpected error: an exception of unknown type");
  }
}

}  // namespace
}  // namespace rt
