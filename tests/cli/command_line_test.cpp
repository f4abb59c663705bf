// The built programs' command lines: each of bdsched, dispmnt and dbinit
// answers --help and --version on standard output with exit status 0, and
// refuses what it does not take with one line on standard error and exit
// status 2, without opening the database or writing to the terminal. And
// none of them needs the PostgreSQL or PDF libraries to start.
#include "cmdline/command_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/tmux_session.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class ProgramCommandLine : public ::testing::TestWithParam<const char*> {
 protected:
  ProgramCommandLine() {
    dir_ = fs::temp_directory_path() /
           ("dunmaris-cli-" + std::to_string(::getpid()) + "-" + GetParam());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~ProgramCommandLine() override { fs::remove_all(dir_); }

  // Runs the program in an empty folder, with DATABASE_URL unset (so that a
  // program that went on to connect would make dunmaris.db there) and a
  // terminal type set (so that one that went on to the screen could).
  Outcome run(const std::string& args) const {
    std::string program = std::string(DUNMARIS_BIN_DIR) + "/" + GetParam();
    std::string command = "cd " + tmuxtest::sh_quoted(dir_.string()) +
                          " && env -u DATABASE_URL TERM=xterm " + tmuxtest::sh_quoted(program) +
                          " " + args + " </dev/null >out 2>err";
    Outcome r;
    int rc = std::system(command.c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = slurp(dir_ / "out");
    r.err = slurp(dir_ / "err");
    fs::remove(dir_ / "out");
    fs::remove(dir_ / "err");
    return r;
  }
  bool folder_left_alone() const { return fs::is_empty(dir_); }

  fs::path dir_;
};

TEST_P(ProgramCommandLine, HelpAndVersion) {
  const std::string p = GetParam();
  for (const char* arg : {"--help", "-h"}) {
    Outcome r = run(arg);
    EXPECT_EQ(r.status, 0) << arg;
    EXPECT_EQ(r.out.rfind("usage: " + p, 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n       " + p + " --help | --version\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  --version  "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(p + "(1)"), std::string::npos) << "names the manual page: " << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(folder_left_alone()) << arg;
  }
  Outcome v = run("--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, p + " (dunmaris) " + rt::suite_version() + "\n");
  EXPECT_EQ(v.err, "");
  EXPECT_TRUE(folder_left_alone());
}

TEST_P(ProgramCommandLine, UsageErrorsExitTwoWithOneLine) {
  const std::string p = GetParam();
  const std::string hint = "; \"" + p + " --help\" shows the usage\n";
  struct Case {
    const char* args;
    std::string line;
  } cases[] = {
      {"--bogus", p + ": unknown option \"--bogus\"" + hint},
      {"dunmaris", p + ": unexpected argument \"dunmaris\"" + hint},
      {"--version=1", p + ": --version takes no value" + hint},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.err, c.line) << c.args;
    EXPECT_EQ(r.out, "") << c.args << ": nothing on standard output, no screen drawn";
    EXPECT_TRUE(folder_left_alone()) << c.args << ": no database made";
  }
}

// Each program starts without the PostgreSQL client library and the PDF's
// compression library, or any library they bring: the backend and the PDF
// writer load them when first needed.
TEST_P(ProgramCommandLine, StartsWithoutThePostgresAndPdfLibraries) {
  const std::string program = std::string(DUNMARIS_BIN_DIR) + "/" + GetParam();
  const std::string needed = tmuxtest::output_of("readelf -d " + tmuxtest::sh_quoted(program));
  EXPECT_NE(needed.find("(NEEDED)"), std::string::npos) << "readelf -d gave: " << needed;
  const std::string loaded = tmuxtest::output_of("ldd " + tmuxtest::sh_quoted(program));
  EXPECT_NE(loaded.find("libsqlite3.so"), std::string::npos) << "ldd gave: " << loaded;
  for (const char* lib : {"libpq.so", "libz.so", "libssl.so", "libgssapi_krb5.so"}) {
    EXPECT_EQ(needed.find(lib), std::string::npos) << GetParam() << " needs " << lib;
    EXPECT_EQ(loaded.find(lib), std::string::npos) << GetParam() << " loads " << lib;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramCommandLine,
                         ::testing::Values("bdsched", "dispmnt", "dbinit"));

}  // namespace
