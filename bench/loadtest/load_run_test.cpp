// The load test run small on each backend, as CI runs it: the built driver,
// its clerks working through the pump maintenance's own code, its ledger
// checked against the pumps and the history the program wrote. The test
// asks for a sound run (nothing lost or spoilt, the history matching the
// ledger, every schedule's state file the same) and never for a speed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/shell.h"
#include "support/test_database.h"

namespace {

// The driver's exit status, and its output and errors together in `out`.
testshell::Ran driver(const std::string& args) {
  return testshell::run(std::string("'") + LOAD_DRIVER + "' " + args + " 2>&1");
}

class LoadRun : public ::testing::TestWithParam<testdb::Backend> {};

TEST_P(LoadRun, ClerksLoseNothingAndTheHistoryMatchesTheLedger) {
  std::string backend = GetParam() == testdb::Backend::Postgres ? "postgresql" : "sqlite";
  testshell::Ran r =
      driver("--backend " + backend + " --clerks 3 --seconds 3 --think-ms 0 --deliveries 200");
  EXPECT_EQ(r.status, 0) << r.out;
  size_t summary = r.out.rfind("bench/load " + backend + ": 3 clerks 3 s");
  ASSERT_NE(summary, std::string::npos) << r.out;
  std::string line = r.out.substr(summary);
  for (const char* part :
       {"history mismatch 0,", "half 0,", "phantom 0,", "state files identical", "; lost 0"})
    EXPECT_NE(line.find(part), std::string::npos) << part << "\n" << line;
  EXPECT_EQ(line.find("acknowledged 0,"), std::string::npos) << "no write was acknowledged";
}

TEST(LoadDriver, UsageErrorsSayWhat) {
  struct Case {
    const char* args;
    const char* says;
  };
  for (const Case& c : {Case{"", "--backend, --clerks and --seconds are needed"},
                        Case{"--backend odbc --clerks 2 --seconds 1", "sqlite or postgresql"},
                        Case{"--backend sqlite --clerks 0 --seconds 1", "--clerks takes"},
                        Case{"--backend sqlite --clerks 2 --seconds 1 --fast", "\"--fast\""}}) {
    testshell::Ran r = driver(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, LoadRun, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
