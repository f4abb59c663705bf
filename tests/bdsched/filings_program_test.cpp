// The built bdsched's commands for filings: --compare of two state files
// (exit status 0, 1 or 2), in bounded memory whatever the files hold (a
// line of 100 MB, 100 MB of random bytes, four million empty lines, two
// months larger than the memory it may take), and --filings of the register
// (exit status 0, or 1 on a database without it); the command lines they
// cannot run with.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_folder.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using tmuxtest::output_of;
using tmuxtest::sh_quoted;

using tmuxtest::Ran;

const std::string kRecord =
    "MI*A*O*BL*11302026*1*160**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
    "Wolverine Tank Lines Inc*381234567*410001*11032026*J_***Holland*MI*******Holland*MI****"
    "5600**20270105000000\n";

class FilingsProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(testprograms::make_folder("bdsf_", bin_, dir_, env_), ""); }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Runs bdsched with `args` (words for sh), under `limit` (prlimit's
  // options) when given.
  Ran bdsched(const std::string& args, const std::string& limit = "") {
    return tmuxtest::run_in_shell("env " + env_ + " " +
                                      (limit.empty() ? "" : "prlimit " + limit + " ") + bin_ +
                                      "/bdsched " + args,
                                  dir_);
  }

  std::string bin_, dir_, env_;
};

TEST_F(FilingsProgramTest, CompareSaysWhetherTheFilesHoldTheSameRecords) {
  const std::string a = file("a", kRecord);
  std::string other = kRecord;
  other.replace(other.find("5600"), 4, "5700");
  const std::string b = file("b", other);
  Ran same = bdsched("--compare " + a + " " + a);
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_NE(same.out.find("No record was added, removed or changed."), std::string::npos);
  Ran differ = bdsched("--compare " + a + " " + b);
  EXPECT_EQ(differ.status, 1) << differ.err;
  EXPECT_NE(differ.out.find("field 33 (gallons): \"5600\" to \"5700\""), std::string::npos)
      << differ.out;
  EXPECT_EQ(differ.err, "");

  struct Case {
    std::string args;
    std::string says;
  };
  const Case cases[] = {
      {"--compare " + a, "bdsched: --compare needs 2 values (OLD NEW)"},
      {"--compare " + a + " " + b + " --filings", "bdsched: --compare OLD NEW stands alone"},
      {"--compare " + a + " " + b + " --check " + a, "bdsched: --compare OLD NEW stands alone"},
      {"--compare " + a + " " + dir_ + "/missing",
       "bdsched: cannot read the state file " + dir_ + "/missing: No such file or directory"},
      {"--compare " + file("short", "MI*A*O\n") + " " + a,
       "bdsched: " + dir_ + "/short is not a state file: line 1 has 3 fields, not 35"},
  };
  for (const Case& c : cases) {
    Ran r = bdsched(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.err.substr(0, c.says.size()), c.says) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "") << c.args;
  }
}

// Under a limit of 48 MB of address space, a tenth of what these files
// would take if read whole: hostile files are one clear line and exit 2,
// and two months larger than the limit are compared.
TEST_F(FilingsProgramTest, CompareTakesBoundedMemoryWhateverTheFilesHold) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves more address space than the limit: the files
  // are compared without it, and only what is said is checked.
  const std::string limit;
#else
  if (std::system("prlimit --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no prlimit here";
  const std::string limit = "--as=" + std::to_string(48 << 20);
#endif
  const std::string good = file("good", kRecord);
  {
    std::ofstream line(dir_ + "/line", std::ios::binary);
    const std::string stars(1 << 20, '*');
    for (int i = 0; i < 100; ++i) line << stars;
    line << "\n";
    std::ofstream random(dir_ + "/random", std::ios::binary);
    std::mt19937_64 gen(5);
    std::string block(1 << 20, '\0');
    for (int i = 0; i < 100; ++i) {
      for (size_t j = 0; j < block.size(); j += 8) {
        const unsigned long long v = gen();
        std::memcpy(&block[j], &v, 8);
      }
      random << block;
    }
    std::ofstream empty(dir_ + "/empty-lines", std::ios::binary);
    empty << std::string(4000000, '\n');
  }
  struct Case {
    std::string file;
    std::string says;
  };
  const Case cases[] = {
      {dir_ + "/line", "line 1 is longer than any record can be"},
      {dir_ + "/random", "line 1 "},
      {dir_ + "/empty-lines", "line 1 has 1 fields, not 35"},
  };
  for (const Case& c : cases) {
    for (const std::string& args : {good + " " + c.file, c.file + " " + good}) {
      Ran r = bdsched("--compare " + args, limit);
      EXPECT_EQ(r.status, 2) << args << ": " << r.err;
      EXPECT_NE(r.err.find("bdsched: " + c.file + " is not a state file: " + c.says),
                std::string::npos)
          << r.err;
      EXPECT_EQ(r.out, "");
    }
  }

  // Two months of 400,000 records, 70 MB each; the second has one more.
  {
    std::ofstream before(dir_ + "/before", std::ios::binary),
        after(dir_ + "/after", std::ios::binary);
    std::string r = kRecord;
    const size_t doc = r.find("410001");
    for (int i = 0; i < 400000; ++i) {
      r.replace(doc, 6, std::to_string(100000 + (i * 7919LL) % 900000));
      before << r;
      after << r;
    }
    after << kRecord;
  }
  ASSERT_GT(fs::file_size(dir_ + "/before"), 60u << 20);
  Ran r = bdsched("--compare " + dir_ + "/before " + dir_ + "/after", limit);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("1 added, 0 removed, 0 changed, 400000 the same"), std::string::npos)
      << r.out.substr(0, 2000);
}

const std::string kNovember = "--from 11/01/2026 --to 11/30/2026 --products B05,B20,D05,D20 ";

// What one query of the demo database gives, as sqlite3 prints it.
std::string query(const std::string& dir, const std::string& sql) {
  return output_of("sqlite3 " + dir + "/dunmaris.db " + sh_quoted(sql));
}

// Unattended runs and their filing: --amended, two runs of one month at
// once, an archive that cannot be used, a database made before the
// register, and a row the database refuses (exit status 3).
TEST_F(FilingsProgramTest, UnattendedRunsFileWhatTheyWrite) {
  ASSERT_EQ(std::system(("env " + env_ + " " + bin_ + "/dbinit --demo >/dev/null").c_str()), 0);
  const std::string state = dir_ + "/home/blender", archive = dir_ + "/home/filings/";

  // An amended return of a month the register holds nothing of: said so.
  Ran amended = bdsched(kNovember + "--state " + state + " --amended");
  EXPECT_EQ(amended.status, 0) << amended.err;
  EXPECT_NE(amended.out.find("kept as " + archive + "2026-11-A-1)"), std::string::npos)
      << amended.out;
  EXPECT_NE(amended.out.find("; filed as an amended return; the register holds no earlier "
                             "filing of 11/2026\n"),
            std::string::npos)
      << amended.out;
  EXPECT_EQ(output_of("cut -d'*' -f3 " + state + " | sort -u"), "A\n");

  // Two runs of the month at once: both copies kept, under two numbers, and
  // both rows, each with its own copy's digest. (A run that starts just as
  // the other's file takes its place may find that file not yet on the
  // register, and keep it too, under a number of its own.)
  const std::string both = "env " + env_ + " " + bin_ + "/bdsched " + kNovember + "--state " +
                           state + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(("(" + both + " & " + both + " & wait)").c_str()), 0);
  EXPECT_EQ(query(dir_, "SELECT count(*), count(DISTINCT bdf_archive) FROM bd_filing"), "3|3\n");
  const std::string rows = query(dir_,
                                 "SELECT bdf_archive, bdf_sha256 FROM bd_filing "
                                 "WHERE bdf_type = 'O' ORDER BY bdf_archive");
  std::istringstream in(rows);
  int kept = 0;
  for (std::string row; std::getline(in, row); ++kept) {
    const std::string copy = row.substr(0, row.find('|')), digest = row.substr(row.find('|') + 1);
    EXPECT_EQ(copy.rfind(archive + "2026-11-O-", 0), 0u) << copy;
    EXPECT_EQ(output_of("sha256sum " + copy).substr(0, 64), digest) << copy;
  }
  EXPECT_EQ(kept, 2) << rows;
  // Every copy its own number, none left out.
  std::vector<std::string> names;
  std::istringstream listed(output_of("ls " + archive));
  for (std::string n; std::getline(listed, n);) names.push_back(n);
  std::set<int> numbers;
  for (const std::string& n : names) numbers.insert(std::stoi(n.substr(10)));
  EXPECT_EQ(numbers.size(), names.size()) << output_of("ls " + archive);
  EXPECT_EQ(*numbers.rbegin(), int(names.size()));
  EXPECT_TRUE(names.size() == 3 || names.size() == 4) << output_of("ls " + archive);
  auto next = [&](int ahead) {
    return archive + "2026-11-O-" + std::to_string(int(names.size()) + ahead);
  };

  // An archive folder that cannot be made: the run stops before it touches
  // the state file, exit status 1, one line.
  const std::string filed = output_of("cat " + state);
  file("a-file", "in the way\n");
  {
    const std::string saved = env_;
    env_ += " FILING_ARCHIVE=" + dir_ + "/a-file/filings";
    Ran r = bdsched(kNovember + "--state " + state);
    env_ = saved;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "bdsched: cannot make the archive folder " + dir_ +
                         "/a-file/filings: Not a directory\n");
    EXPECT_EQ(output_of("cat " + state), filed);
  }

  // A database that refuses the row (a trigger here, as it refuses a user
  // without the right): the state file and its copy stand; status 3.
  ASSERT_EQ(query(dir_,
                  "CREATE TRIGGER refuse BEFORE INSERT ON bd_filing BEGIN "
                  "SELECT RAISE(ABORT, 'attempt to write a readonly database'); END"),
            "");
  Ran refused = bdsched(kNovember + "--state " + state);
  EXPECT_EQ(refused.status, 3) << refused.err;
  EXPECT_EQ(refused.err,
            "bdsched: The state file is written, but NOT recorded in the register of filings: "
            "attempt to write a readonly database\n");
  EXPECT_NE(refused.out.find("kept as " + next(1) + ")"), std::string::npos) << refused.out;
  EXPECT_EQ(output_of("cat " + next(1)), output_of("cat " + state));

  // A database made before the register: the files all the same; status 3,
  // and the way out.
  ASSERT_EQ(query(dir_, "DROP TABLE bd_filing"), "");
  Ran old = bdsched(kNovember + "--state " + state + " --check");
  EXPECT_EQ(old.status, 3) << old.err;
  EXPECT_EQ(old.err,
            "bdsched: The state file is written, but not recorded: the database has no register "
            "of filings (run dbinit --upgrade to keep one)\n");
  // Without a register no file is known: the one it replaced is kept too.
  EXPECT_NE(old.out.find("kept as " + next(3) +
                         "), schedule not kept; the file it replaced was on no register row: "
                         "kept as " +
                         next(2) + "\n"),
            std::string::npos)
      << old.out;
  EXPECT_NE(old.out.find("An original return: field 3 is \"O\" on every record."),
            std::string::npos)
      << old.out;
}

TEST_F(FilingsProgramTest, FilingsListTheRegisterOrSayItIsMissing) {
  ASSERT_EQ(std::system(("env " + env_ + " " + bin_ + "/dbinit --demo >/dev/null").c_str()), 0);
  Ran r = bdsched("--filings");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Filings of database dunmaris, newest first");
  EXPECT_NE(r.out.find("(no filing on the register)"), std::string::npos) << r.out;
  r = bdsched("--filings --period 11/2026");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "Filings of database dunmaris for 11/2026, newest first");

  struct Case {
    std::string args;
    std::string says;
  };
  const Case cases[] = {
      {"--period 11/2026", "bdsched: --period goes with --filings"},
      {"--filings --period 2026-11", "bdsched: --period \"2026-11\" is no month"},
      {"--filings --check x", "bdsched: --filings stands alone, with --period at most"},
      {"--filings --from 11/01/2026", "bdsched: --filings stands alone"},
  };
  for (const Case& c : cases) {
    Ran bad = bdsched(c.args);
    EXPECT_EQ(bad.status, 2) << c.args;
    EXPECT_EQ(bad.err.substr(0, c.says.size()), c.says) << bad.err;
  }

  // A database made before the register: exit status 1 and the way out.
  ASSERT_EQ(std::system(("sqlite3 " + dir_ + "/dunmaris.db 'DROP TABLE bd_filing'").c_str()), 0);
  r = bdsched("--filings");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("run dbinit --upgrade to add it"), std::string::npos) << r.err;
  // No database at all.
  fs::remove(dir_ + "/dunmaris.db");
  r = bdsched("--filings");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("dbinit"), std::string::npos) << r.err;
}

}  // namespace
