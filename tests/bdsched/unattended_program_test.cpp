// The built bdsched run unattended, without a terminal, on the demo
// database: command lines it cannot run with (exit status 2), files it
// cannot write and a database that fails (exit status 1), each said on one
// line of standard error, with nothing on standard output and no file
// touched or left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/program_folder.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using tmuxtest::output_of;
using tmuxtest::sh_quoted;

using tmuxtest::Ran;

class UnattendedProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A short name: a state file's path holds 50 characters. The error log
    // in the test's folder; the schedule's temporary file, whose name
    // TMPDIR is too long for, in /tmp.
    ASSERT_EQ(testprograms::make_folder("bdsu_", bin_, dir_, env_), "");
    ASSERT_EQ(std::system(("env " + env_ + " " + bin_ + "/dbinit --demo >/dev/null").c_str()), 0);
    write(dir_ + "/home/blender", "last month's filing\n");
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  static void write(const std::string& path, const std::string& text) {
    ASSERT_EQ(std::system(("printf %s " + sh_quoted(text) + " > " + sh_quoted(path)).c_str()), 0);
  }
  static std::string read(const std::string& path) { return output_of("cat " + sh_quoted(path)); }

  // Runs bdsched with `args` (words for sh) after `before` (sh commands).
  Ran bdsched(const std::string& args, const std::string& before = "") {
    return tmuxtest::run_in_shell(before + "env " + env_ + " " + bin_ + "/bdsched " + args, dir_);
  }

  // The folder's files but the database, the home folder, the log and the
  // archive of filings (archived() tells what that holds).
  std::vector<std::string> strays() const {
    std::vector<std::string> out;
    for (auto e = fs::recursive_directory_iterator(dir_); e != fs::recursive_directory_iterator();
         ++e) {
      std::string name = e->path().filename().string();
      if (e->path() == dir_ + "/home/filings") {
        e.disable_recursion_pending();
        continue;
      }
      if (name == "dunmaris.db" || name == "home" || name == "blender" ||
          name == "dunmaris.db-wal" || name == "dunmaris.db-shm" || name.rfind("bdsched-", 0) == 0)
        continue;
      out.push_back(e->path().string());
    }
    return out;
  }

  // The archive of filings' copies, by name; none when it was never made.
  std::vector<std::string> archived() const {
    std::vector<std::string> out;
    if (!fs::exists(dir_ + "/home/filings")) return out;
    for (const auto& e : fs::directory_iterator(dir_ + "/home/filings"))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // The error logs in the test's folder (its TMPDIR).
  std::vector<std::string> logs() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind("bdsched-", 0) == 0) out.push_back(e.path().string());
    return out;
  }

  std::string bin_, dir_, env_;
};

const std::string kPeriod = "--from 11/01/2026 --to 11/30/2026 --products B05,B20,D05,D20 ";

int lines(const std::string& s) {
  return int(std::count(s.begin(), s.end(), '\n'));
}

// The run's line without what it says of its filing (where the copy is
// kept, an earlier filing of the period): the part these tests look at.
std::string run_line_of(const std::string& out) {
  std::string line = out.substr(0, out.find('\n') + 1);
  if (size_t kept = line.find(", kept as "); kept != std::string::npos)
    line.erase(kept, line.find(')', kept) - kept);
  if (size_t earlier = line.find("; a return for "); earlier != std::string::npos)
    line.erase(earlier, line.size() - 1 - earlier);
  return line;
}

TEST_F(UnattendedProgramTest, CommandLinesItCannotRunWith) {
  struct Case {
    std::string args;
    std::string says;  // in the one line on standard error
  };
  const std::string state = "--state " + dir_ + "/home/blender";
  const Case cases[] = {
      {"--from 11/01/2026 --to 11/30/2026 " + state, "--products is missing"},
      {"--from 11/01/2026 --products B05 " + state, "--to is missing"},
      {kPeriod, "--state is missing"},
      {"--from 11/31/2026 --to 11/30/2026 --products B05 " + state,
       "--from \"11/31/2026\" is no date"},
      {"--from 11/01/2026 --to 30.11 --products B05 " + state, "--to \"30.11\" is no date"},
      {"--from 11/01/2026 --to 11/30/2026 --products B05,B20,D05,D20,B99 " + state,
       "--products takes at most four codes"},
      {"--from 11/01/2026 --to 11/30/2026 --products BIODIESEL05 " + state,
       "\"BIODIESEL05\" is longer than a product code"},
      {kPeriod + "--state " + std::string(51, 'x'), "longer than the 50 characters"},
      {kPeriod + state + " --schedule ''", "--schedule needs a file name"},
      {kPeriod + state + " --month 11", "unknown option \"--month\""},
      {kPeriod + state + " --schedule " + dir_ + "/home/../home/blender", "names the state file"},
      {kPeriod + "--state '' --schedule " + dir_ + "/home/blender", "names the state file"},
      {kPeriod + state + " november", "unexpected argument \"november\""},
  };
  for (const Case& c : cases) {
    Ran r = bdsched(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(lines(r.err), 1) << c.args << "\n" << r.err;
    EXPECT_EQ(r.err.rfind("bdsched: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
  }
  EXPECT_EQ(read(dir_ + "/home/blender"), "last month's filing\n");
  EXPECT_EQ(strays(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(dir_ + "/home/filings")) << "no archive made";
}

// A file that cannot be written is found before the run: neither file is
// touched. (A disk that fills up during the run is the report writer's
// case: report_test.cpp.)
TEST_F(UnattendedProgramTest, FilesItCannotWrite) {
  struct Case {
    std::string args;
    std::string before;
    std::string says;
  };
  const std::string state = "--state " + dir_ + "/home/blender";
  const Case cases[] = {
      {kPeriod + "--state " + dir_ + "/no-such-folder/blender", "",
       "bdsched: cannot write the state file " + dir_ +
           "/no-such-folder/blender: No such file or directory\n"},
      {kPeriod + "--state " + dir_ + "/home", "",
       "bdsched: cannot write the state file " + dir_ + "/home: Is a directory\n"},
      {kPeriod + state + " --schedule " + dir_ + "/no-such-folder/november.pdf", "",
       "bdsched: cannot write the schedule " + dir_ +
           "/no-such-folder/november.pdf: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    Ran r = bdsched(c.args, c.before);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    // The TMPDIR note comes first when the run got as far as the run.
    std::string last = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
    if (lines(r.err) == 1) last = r.err;
    EXPECT_NE(last.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_LE(lines(r.err), 2) << r.err;
    EXPECT_EQ(read(dir_ + "/home/blender"), "last month's filing\n") << c.args;
    EXPECT_EQ(strays(), std::vector<std::string>{}) << c.args;
    EXPECT_EQ(archived(), std::vector<std::string>{}) << c.args;
  }
}

// A state file that is no regular file is written in place, once: /dev/null
// takes the 17 records and the line counts them; a named pipe is opened only
// to write it, so that its reader gets the whole filing (a second opening
// would find no reader and wait for ever). Neither is read back to be
// checked, and --check says so.
TEST_F(UnattendedProgramTest, AStateFileThatIsNoRegularFile) {
  env_ += " TMPDIR=/tmp";  // short enough: no note on standard error
  Ran null = bdsched(kPeriod + "--state /dev/null");
  EXPECT_EQ(null.status, 0) << null.err;
  EXPECT_EQ(null.out, "state file /dev/null (17 records, kept as " + dir_ +
                          "/home/filings/2026-11-O-1), schedule not kept\n");
  EXPECT_EQ(null.err, "");
  // The copy in the archive is what went to the device.
  EXPECT_EQ(lines(read(dir_ + "/home/filings/2026-11-O-1")), 17);

  // The check reads the records as they are written: what went to the
  // device is checked as a file's records are.
  Ran checked = bdsched(kPeriod + "--state /dev/null --check");
  const std::string file = dir_ + "/state.txt";
  Ran as_file = bdsched(kPeriod + "--state " + file + " --check");
  EXPECT_EQ(checked.status, as_file.status) << checked.err;
  EXPECT_EQ(checked.err, "");
  std::string expected = as_file.out;
  for (size_t at; (at = expected.find(file)) != std::string::npos;)
    expected.replace(at, file.size(), "/dev/null");
  EXPECT_EQ(run_line_of(checked.out), run_line_of(expected));
  EXPECT_EQ(checked.out.substr(checked.out.find('\n')), expected.substr(expected.find('\n')));
  EXPECT_EQ(run_line_of(checked.out), "state file /dev/null (17 records), schedule not kept\n");
  fs::remove(file);

  const std::string pipe = dir_ + "/pipe", piped = dir_ + "/piped";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  Ran fifo = bdsched(kPeriod + "--state " + pipe, "cat " + pipe + " > " + piped + " & timeout 60 ");
  EXPECT_EQ(fifo.status, 0) << "124: it waited on the pipe\n" << fifo.err;
  EXPECT_EQ(run_line_of(fifo.out), "state file " + pipe + " (17 records), schedule not kept\n");
  std::string got;
  for (int i = 0; i < 100 && lines(got) < 17; ++i, ::usleep(50000)) got = read(piped);
  EXPECT_EQ(lines(got), 17) << got;
  EXPECT_EQ(got.rfind("MI*", 0), 0u) << got;
  fs::remove(pipe);
  fs::remove(piped);
  EXPECT_EQ(read(dir_ + "/home/blender"), "last month's filing\n");
  EXPECT_EQ(strays(), std::vector<std::string>{});
  EXPECT_EQ(archived(),
            (std::vector<std::string>{"2026-11-O-1", "2026-11-O-2", "2026-11-O-3", "2026-11-O-4"}));
}

// Without HOME an empty --state has no default: the run says so before it
// writes anything, and nothing goes to /blender.
TEST_F(UnattendedProgramTest, NoHomeNoDefaultStateFile) {
  const std::string home = "HOME=" + dir_ + "/home ";
  ASSERT_EQ(env_.rfind(home, 0), 0u) << env_;
  for (const std::string& unset : {std::string("-u HOME "), std::string("HOME= ")}) {
    env_ = unset + env_.substr(home.size());
    Ran r = bdsched(kPeriod + "--state ''");
    EXPECT_EQ(r.status, 1) << unset;
    EXPECT_EQ(r.out, "") << unset;
    EXPECT_EQ(r.err,
              "bdsched: HOME is not set, so the state file has no default ($HOME/blender): give "
              "--state PATH\n")
        << unset;
    EXPECT_FALSE(fs::exists("/blender"));
    env_ = home + env_.substr(unset.size());
  }
  EXPECT_EQ(strays(), std::vector<std::string>{});
}

// A database error goes through the standard error check: its report on
// standard error and in the error log, the old state file in place, no
// temporary file of the run left. The run's error log goes to a folder of
// its own (a TMPDIR short enough to be taken, relative to the test's
// folder), where no file of another test's run can be taken for it.
TEST_F(UnattendedProgramTest, ADatabaseErrorStopsTheRun) {
  // A table the run reads only after the wholesale purchases, once both
  // files are being written.
  ASSERT_EQ(std::system(("sqlite3 " + dir_ + "/dunmaris.db 'DROP TABLE sys_prft_ctr'").c_str()), 0);
  const std::string temporaries = dir_ + "/t";
  fs::create_directory(temporaries);
  env_ += " TMPDIR=t";  // the later setting of the two is taken
  Ran r = bdsched(kPeriod + "--state " + dir_ + "/home/blender --schedule " + dir_ + "/s.pdf",
                  "cd " + sh_quoted(dir_) + " && ");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  const std::string report = r.err.substr(r.err.find("Program stopped"));
  EXPECT_EQ(report.rfind("Program stopped in module blender_report at line ", 0), 0u) << r.err;
  EXPECT_NE(report.find("status -206"), std::string::npos) << r.err;
  EXPECT_EQ(lines(report), 1) << r.err;
  EXPECT_EQ(read(dir_ + "/home/blender"), "last month's filing\n");
  // The error log goes to TMPDIR too.
  std::vector<std::string> left;
  std::string logged;
  for (const auto& e : fs::directory_iterator(temporaries)) {
    if (e.path().filename().string().rfind("bdsched-", 0) == 0)
      logged += read(e.path().string());
    else
      left.push_back(e.path().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{}) << "the run's temporary file is left behind";
  EXPECT_NE(logged.find(report.substr(0, report.size() - 1)), std::string::npos)
      << "the error log holds: " << logged;
  fs::remove_all(temporaries);
  EXPECT_EQ(strays(), std::vector<std::string>{});
  // The file the run would have replaced is kept before the run began; the
  // run left no copy of its own, and the register says it failed.
  EXPECT_EQ(archived(), std::vector<std::string>{"2026-11-X-1"});
  EXPECT_EQ(read(dir_ + "/home/filings/2026-11-X-1"), "last month's filing\n");
  EXPECT_EQ(output_of("sqlite3 " + dir_ +
                      "/dunmaris.db \"SELECT bdf_outcome, bdf_sha256 IS NULL, bdf_archive IS NULL "
                      "FROM bd_filing\""),
            "failed|1|1\n");
}

// The PostgreSQL client library and the PDF's compression library are
// loaded when first needed: a run on SQLite loads no libpq, and zlib only
// when it writes a PDF. (LD_DEBUG=libs: the dynamic loader tells on
// standard error of each library it loads and starts.)
TEST_F(UnattendedProgramTest, ASQLiteRunLoadsNoLibpqAndZlibOnlyForAPdf) {
  env_ += " LD_DEBUG=libs";
  const std::string run = kPeriod + "--state " + dir_ + "/home/blender";
  Ran text = bdsched(run);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.err.find("calling init: "), std::string::npos) << "the loader tells nothing";
  for (const char* lib : {"libpq.so", "libz.so", "libssl.so"})
    EXPECT_EQ(text.err.find(lib), std::string::npos) << lib << " loaded for a text schedule";
  EXPECT_NE(read(dir_ + "/home/blender"), "last month's filing\n");

  Ran pdf = bdsched(run + " --schedule " + dir_ + "/s.pdf");
  EXPECT_EQ(pdf.status, 0) << pdf.err;
  EXPECT_EQ(read(dir_ + "/s.pdf").rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.err.find("/libz.so.1"), std::string::npos) << pdf.err;
  EXPECT_EQ(pdf.err.find("libpq.so"), std::string::npos);
  fs::remove(dir_ + "/s.pdf");
}

// --check after a run's options: the run's line, then the check of the
// state file it wrote, set beside the schedule's totals of the same run. Its
// exceptions (the demo month's carrier not on file) do not fail the run; an
// error would. --check FILE stands alone, and --check alone needs a FILE.
TEST_F(UnattendedProgramTest, TheRunChecksWhatItWrote) {
  const std::string state = dir_ + "/home/blender";
  Ran r = bdsched(kPeriod + "--state " + state + " --check");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string first = r.out.substr(0, r.out.find('\n') + 1);
  // The file the run replaced was kept first: it took the period's first
  // sequence number, the run's own copy the second.
  EXPECT_EQ(first, "state file " + state + " (17 records, kept as " + dir_ +
                       "/home/filings/2026-11-O-2), schedule not kept; the file it replaced was "
                       "on no register row: kept as " +
                       dir_ + "/home/filings/2026-11-X-1\n");
  const std::string report = r.out.substr(first.size());
  EXPECT_EQ(report.rfind(
                "Check of the state file " + state + "\n17 records, 0 errors, 4 exceptions\n", 0),
            0u)
      << r.out;
  EXPECT_NE(report.find("Total Purchases:        25,500         25,500.00            0.00"),
            std::string::npos)
      << r.out;
  EXPECT_NE(report.find("Total Sales:            18,000         17,999.75            0.25"),
            std::string::npos)
      << r.out;
  // The same report as a later check of the file, but for what only the run
  // knows: the schedule's totals.
  Ran later = bdsched("--check " + state);
  EXPECT_EQ(later.status, 0);
  const std::string kept = "\nThe state file beside the printed schedule";
  EXPECT_EQ(report.substr(0, report.find(kept)),
            later.out.substr(0, later.out.find("\nNo printed schedule")));

  struct Case {
    std::string args;
    std::string says;
  } refused[] = {
      {kPeriod + "--state " + state + " --check " + state, "--check FILE stands alone"},
      {"--check", "--check needs a FILE"},
  };
  for (const Case& c : refused) {
    Ran u = bdsched(c.args);
    EXPECT_EQ(u.status, 2) << c.args;
    EXPECT_EQ(u.out, "") << c.args;
    EXPECT_NE(u.err.find(c.says), std::string::npos) << c.args << "\n" << u.err;
  }
}

// A state file with an error fails the run that checks it: the demo month
// with a line whose gallons are not on file (NULL), written as blanks where
// the number must stand.
TEST_F(UnattendedProgramTest, AnErrorInTheCheckFailsTheRun) {
  ASSERT_EQ(std::system(("sqlite3 " + dir_ +
                         "/dunmaris.db 'UPDATE fm_mv_bal SET fmmb_bl_vol = NULL WHERE "
                         "fmmb_dv_nbr = 310001 AND fmmb_bl_vol = 1400'")
                            .c_str()),
            0);
  Ran r = bdsched(kPeriod + "--state " + dir_ + "/home/blender --check");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("field 33 (gallons) \"         \": error: is not a whole number of gallons"),
            std::string::npos)
      << r.out;
}

// The error log is started before the connection, so that a database that
// cannot be opened is kept there, for the unattended run as for the one on
// the screen (which fails before it draws anything).
TEST_F(UnattendedProgramTest, AFailureToConnectIsKeptInTheErrorLog) {
  env_ += " DATABASE_URL=" + dir_ + "/none.db";  // the later setting of the two is taken
  for (const std::string& args : {kPeriod + "--state " + dir_ + "/home/blender", std::string()}) {
    Ran r = bdsched(args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_EQ(r.err.rfind("Program stopped in module ", 0), 0u) << args << "\n" << r.err;
    EXPECT_NE(r.err.find("status -908"), std::string::npos) << args << "\n" << r.err;
    const std::vector<std::string> made = logs();
    ASSERT_EQ(made.size(), 1u) << args;
    const std::string logged = read(made[0]);
    EXPECT_NE(logged.find(r.err.substr(0, r.err.size() - 1)), std::string::npos)
        << args << ": the error log holds: " << logged;
    fs::remove(made[0]);
  }
  EXPECT_FALSE(fs::exists(dir_ + "/none.db"));
  EXPECT_EQ(read(dir_ + "/home/blender"), "last month's filing\n");
  EXPECT_EQ(strays(), std::vector<std::string>{});
}

// A run ended by SIGTERM, SIGINT or SIGHUP writes the signal into its error
// log, which would otherwise be left behind empty. Another process holds
// the database whole, so that the run waits for it; the signal comes while
// it waits.
TEST_F(UnattendedProgramTest, ARunEndedByASignalSaysSoInItsErrorLog) {
  const std::string held = dir_ + "/held";
  struct Case {
    int sig;
    const char* entry;
  };
  for (Case c : {Case{SIGTERM, "Stopped by signal TERM"}, Case{SIGINT, "Stopped by signal INT"},
                 Case{SIGHUP, "Stopped by signal HUP"}}) {
    FILE* holder = ::popen(("sqlite3 " + dir_ + "/dunmaris.db >" + held).c_str(), "w");
    ASSERT_NE(holder, nullptr);
    std::fputs("PRAGMA locking_mode=EXCLUSIVE;\nBEGIN EXCLUSIVE;\nSELECT 'held';\n", holder);
    std::fflush(holder);
    for (int i = 0; i < 400 && read(held).find("held") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_NE(read(held).find("held"), std::string::npos) << "the database was not taken";

    pid_t run = ::fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
      ::setenv("HOME", (dir_ + "/home").c_str(), 1);
      ::setenv("DATABASE_URL", (dir_ + "/dunmaris.db").c_str(), 1);
      ::setenv("TMPDIR", dir_.c_str(), 1);
      int devnull = ::open("/dev/null", O_RDWR);
      ::dup2(devnull, 0);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
      const std::string bdsched = bin_ + "/bdsched", state = dir_ + "/home/blender";
      ::execl(bdsched.c_str(), "bdsched", "--from", "11/01/2026", "--to", "11/30/2026",
              "--products", "B05,B20,D05,D20", "--state", state.c_str(), (char*)nullptr);
      ::_exit(127);
    }
    // The run's open files, read from /proc, until they are its error log
    // and the database (opened once the log is started, and waited for).
    auto waiting = [&] {
      bool log = false, database = false;
      std::error_code ec;
      for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(run) + "/fd", ec)) {
        fs::path to = fs::read_symlink(fd.path(), ec);
        if (ec || to.parent_path() != dir_) continue;
        log = log || to.filename().string().rfind("bdsched-", 0) == 0;
        database = database || to.filename() == "dunmaris.db";
      }
      return log && database;
    };
    int st = 0;
    bool open = false, ended = false;
    for (int i = 0; i < 400 && !open && !ended; ++i) {
      open = waiting();
      ended = !open && ::waitpid(run, &st, WNOHANG) == run;
      if (!open && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(open) << c.entry << ": the run did not wait with its error log open";
    if (!ended) {
      ::kill(run, c.sig);
      ASSERT_EQ(::waitpid(run, &st, 0), run);
    }
    std::fputs(".quit\n", holder);
    ::pclose(holder);
    fs::remove(held);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == c.sig) << c.entry << ": status " << st;

    const std::vector<std::string> made = logs();
    ASSERT_EQ(made.size(), 1u) << c.entry;
    const std::string logged = read(made[0]);
    EXPECT_EQ(logged.find('\n'), logged.size() - 1) << "one entry: " << logged;
    EXPECT_NE(logged.find(std::string("  ") + c.entry + "\n"), std::string::npos)
        << "the error log holds: \"" << logged << "\"";
    fs::remove(made[0]);
    EXPECT_EQ(read(dir_ + "/home/blender"), "last month's filing\n") << c.entry;
    EXPECT_EQ(strays(), std::vector<std::string>{}) << c.entry;
  }
}

}  // namespace
