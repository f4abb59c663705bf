// Replacement files in a temporary folder: what the path holds before and
// after the commit, the mode the new file gets, links, devices, and what is
// left when writing fails, the program stops on an error or a kill ends it.
// Every case runs with the temporary file unnamed, as the file systems here
// allow, and named, as on one that does not.
#include "file/replacement.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "error/check.h"
#include "error/signals.h"
#include "file/temporary.h"
#include "support/file_text.h"

namespace rt {
namespace {

namespace fs = std::filesystem;

class ReplacementFileTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "replaceXXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    allow_unnamed_files(unnamed());
  }
  void TearDown() override {
    allow_unnamed_files(true);
    fs::remove_all(dir_);
  }

  static bool unnamed() { return GetParam(); }
  // The entries of the folder while a replacement of one file is written:
  // the file, and its temporary file when that has a name.
  static size_t while_written() { return unnamed() ? 1 : 2; }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string contents(const std::string& p) { return testfiles::file_text(p); }
  static void write(const std::string& p, const std::string& text, mode_t mode = 0644) {
    std::ofstream(p, std::ios::binary) << text;
    ::chmod(p.c_str(), mode);
  }
  static mode_t mode_of(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // Everything in the folder: a temporary file left over shows here.
  std::vector<std::string> entries() const { return testfiles::names_in(dir_.string()); }

  fs::path dir_;
};

TEST_P(ReplacementFileTest, ThePathHoldsTheOldFileUntilTheCommit) {
  const std::string p = path("blender");
  write(p, "last month\n", 0640);
  ReplacementFile f;
  std::string why;
  ASSERT_TRUE(f.open(p, why)) << why;
  ASSERT_TRUE(f.write("this month\n"));
  EXPECT_EQ(contents(p), "last month\n") << "written in place";
  EXPECT_EQ(entries().size(), while_written()) << "a named temporary file stands beside the path";
  ASSERT_TRUE(f.commit(why)) << why;
  EXPECT_FALSE(f.is_open());
  EXPECT_EQ(contents(p), "this month\n");
  EXPECT_EQ(mode_of(p), 0640u) << "the replaced file's mode is kept";
  EXPECT_EQ(entries(), std::vector<std::string>{"blender"});

  // Abandoned, or dropped without a commit: the old file stays, nothing else.
  for (bool explicit_abandon : {true, false}) {
    ReplacementFile g;
    ASSERT_TRUE(g.open(p, why)) << why;
    EXPECT_TRUE(g.write("half a filing"));
    if (explicit_abandon) g.abandon();
  }
  EXPECT_EQ(contents(p), "this month\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"blender"});
}

TEST_P(ReplacementFileTest, ANewFileGetsTheModeTheUmaskLeaves) {
  struct Case {
    mode_t umask, expected;
  };
  for (Case c : {Case{022, 0644}, Case{077, 0600}, Case{002, 0664}}) {
    mode_t old = ::umask(c.umask);
    const std::string p = path("new-" + std::to_string(c.umask));
    ReplacementFile f;
    std::string why;
    ASSERT_TRUE(f.open(p, why)) << why;
    EXPECT_TRUE(f.write("x"));
    EXPECT_TRUE(f.commit(why)) << why;
    ::umask(old);
    EXPECT_EQ(mode_of(p), c.expected) << "umask " << c.umask;
  }
}

TEST_P(ReplacementFileTest, ALinkKeepsPointingAtTheNewFile) {
  fs::create_directory(dir_ / "filings");
  write(path("filings/blender"), "old\n");
  fs::create_symlink("filings/blender", dir_ / "blender");
  ReplacementFile f;
  std::string why;
  ASSERT_TRUE(f.open(path("blender"), why)) << why;
  EXPECT_TRUE(f.write("new\n"));
  ASSERT_TRUE(f.commit(why)) << why;
  EXPECT_TRUE(fs::is_symlink(dir_ / "blender"));
  EXPECT_EQ(contents(path("filings/blender")), "new\n");
  EXPECT_EQ(entries(), (std::vector<std::string>{"blender", "filings"}));
}

TEST_P(ReplacementFileTest, PathsThatCannotBeWrittenSayWhy) {
  struct Case {
    std::string path;
    int error;
  };
  fs::create_directory(dir_ / "folder");
  const Case cases[] = {
      {path("no-such-folder/blender"), ENOENT},
      {path("folder"), EISDIR},
  };
  for (const Case& c : cases) {
    ReplacementFile f;
    std::string why;
    EXPECT_FALSE(f.open(c.path, why)) << c.path;
    EXPECT_EQ(why, std::strerror(c.error)) << c.path;
    EXPECT_FALSE(f.is_open());
  }
  // A device is written in place, as there is no renaming over it.
  ReplacementFile f;
  std::string why;
  ASSERT_TRUE(f.open("/dev/null", why)) << why;
  EXPECT_TRUE(f.write("gone"));
  EXPECT_TRUE(f.commit(why)) << why;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A new file in a folder takes the first free name of its row and never the
// place of another file: names already held, a name another program takes
// at the very moment (here the name's own maker), a folder in the way.
TEST_P(ReplacementFileTest, ANewFileTakesTheFirstFreeNameAndReplacesNone) {
  fs::create_directory(dir_ / "filings");
  const std::string folder = path("filings");
  write(path("filings/2026-11-O-1"), "first\n");
  fs::create_directory(dir_ / "filings" / "2026-11-O-3");
  auto name = [](int n) { return "2026-11-O-" + std::to_string(n); };
  std::vector<std::string> kept;
  for (const std::string text : {"second\n", "third\n"}) {
    ReplacementFile f;
    std::string why, as;
    ASSERT_TRUE(f.open_new(folder, why)) << why;
    // Sent on its way to disk half written: the rest follows all the same.
    EXPECT_TRUE(f.write(text.substr(0, 3)));
    EXPECT_TRUE(f.start_write_back());
    EXPECT_TRUE(f.write(text.substr(3)));
    // Another program takes name 2 after this one has looked at it.
    ASSERT_TRUE(f.commit_new(
        [&](int n) {
          if (n == 2 && !fs::exists(dir_ / "filings" / name(2)))
            write(path("filings/" + name(2)), "other\n");
          return name(n);
        },
        1, as, why))
        << why;
    EXPECT_FALSE(f.is_open());
    kept.push_back(fs::path(as).filename().string());
  }
  EXPECT_EQ(kept, (std::vector<std::string>{"2026-11-O-4", "2026-11-O-5"}));
  EXPECT_EQ(contents(path("filings/2026-11-O-1")), "first\n");
  EXPECT_EQ(contents(path("filings/2026-11-O-2")), "other\n");
  EXPECT_EQ(contents(path("filings/2026-11-O-4")), "second\n");
  EXPECT_EQ(contents(path("filings/2026-11-O-5")), "third\n");
  std::vector<std::string> in_folder;
  for (const auto& e : fs::directory_iterator(dir_ / "filings"))
    in_folder.push_back(e.path().filename().string());
  std::sort(in_folder.begin(), in_folder.end());
  EXPECT_EQ(in_folder, (std::vector<std::string>{"2026-11-O-1", "2026-11-O-2", "2026-11-O-3",
                                                 "2026-11-O-4", "2026-11-O-5"}))
      << "no temporary file is left";

  // A folder that is missing or cannot be written: the system's reason.
  fs::create_directory(dir_ / "locked");
  ::chmod(path("locked").c_str(), 0500);
  for (const std::string& where : {path("missing"), path("locked")}) {
    ReplacementFile f;
    std::string why;
    bool opened = f.open_new(where, why);
    if (opened && ::geteuid() == 0) continue;  // root writes anywhere
    EXPECT_FALSE(opened) << where;
    EXPECT_EQ(why, std::strerror(where == path("missing") ? ENOENT : EACCES)) << where;
  }
  ::chmod(path("locked").c_str(), 0700);

  // Abandoned: the folder holds what it held.
  {
    ReplacementFile f;
    std::string why;
    ASSERT_TRUE(f.open_new(folder, why)) << why;
    EXPECT_TRUE(f.write("half"));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "filings"), fs::directory_iterator()), 5);
}

// A disk that fills up while the file is written: here a limit on the size
// of files this process may write.
TEST_P(ReplacementFileTest, AFailedWriteLeavesTheOldFileAndNoOther) {
  const std::string p = path("blender");
  write(p, "last month\n");
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  ReplacementFile f;
  std::string why;
  bool opened = f.open(p, why);
  if (opened)
    for (int i = 0; i < 1000; ++i) (void)f.write("0123456789012345678901234567890123456789\n");
  bool committed = opened && f.commit(why);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_TRUE(opened);
  EXPECT_FALSE(committed) << "40 kB written under a 4 kB limit";
  EXPECT_EQ(why, std::strerror(EFBIG));
  EXPECT_EQ(contents(p), "last month\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"blender"});
}

// The standard error check runs the clean-ups before the program ends: the
// temporary file goes with them.
TEST_P(ReplacementFileTest, AnErrorStopRemovesTheTemporaryFile) {
  const std::string p = path("blender");
  write(p, "last month\n");
  ReplacementFile f;
  std::string why;
  ASSERT_TRUE(f.open(p, why)) << why;
  EXPECT_TRUE(f.write("half"));
  ASSERT_EQ(entries().size(), while_written());
  run_cleanups();
  EXPECT_EQ(entries(), std::vector<std::string>{"blender"});
  EXPECT_EQ(contents(p), "last month\n");
}

// A run ended by SIGTERM, SIGHUP or an interrupt takes its temporary file
// with it, and leaves the old file; the process still ends by the signal.
TEST_P(ReplacementFileTest, ASignalThatEndsTheRunRemovesTheTemporaryFile) {
  const std::string p = path("blender");
  write(p, "last month\n");
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      end_on_signals_removing_files();
      ReplacementFile f;
      std::string why;
      if (!f.open(p, why) || !f.write("half a filing")) ::_exit(3);
      std::raise(sig);
      ::_exit(4);  // not reached: the signal ends the process
    }
    int st = 0;
    ASSERT_EQ(::waitpid(child, &st, 0), child);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig) << strsignal(sig) << ": status " << st;
    EXPECT_EQ(contents(p), "last month\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"blender"}) << strsignal(sig);
  }
  // Committed or abandoned files give their slot back: more files than
  // there are slots come and go without using them up.
  for (int i = 0; i < 3 * kSignalFiles; ++i) {
    ReplacementFile f;
    std::string why;
    ASSERT_TRUE(f.open(p, why)) << why;
    EXPECT_TRUE(f.write("x"));
    EXPECT_TRUE(f.commit(why)) << why;
  }
  int slot = remove_at_signal("/nonexistent/probe");
  EXPECT_GE(slot, 0) << "a slot was not given back";
  forget_at_signal(slot);
}

// kill -9 gives no program the chance to clean up. An unnamed temporary
// file goes with the process; a named one stays until the next replacement
// of the same path, which removes it once its process no longer runs, and
// leaves alone those of processes that still run, of other machines and of
// other users, and names of another form.
TEST_P(ReplacementFileTest, AKillNineLeavesNoCopyBehind) {
  const std::string p = path("blender");
  write(p, "last month\n");
  auto start = [&](bool wait) {
    pid_t child = ::fork();
    if (child == 0) {
      ReplacementFile f;
      std::string why;
      if (!f.open(p, why) || !f.write("half a filing")) ::_exit(3);
      std::fflush(nullptr);
      if (wait) ::pause();
      ::kill(::getpid(), SIGKILL);
      ::_exit(4);
    }
    return child;
  };
  std::vector<std::string> others;  // names the runs must not judge
  auto owned_by = [&](pid_t pid) {
    std::vector<std::string> out;
    for (const std::string& e : entries())
      if (e.rfind(".blender." + std::to_string(pid) + "-", 0) == 0 &&
          std::find(others.begin(), others.end(), e) == others.end())
        out.push_back(e);
    return out;
  };
  pid_t killed = start(false);
  ASSERT_GT(killed, 0);
  int st = 0;
  ASSERT_EQ(::waitpid(killed, &st, 0), killed);
  ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << st;
  EXPECT_EQ(contents(p), "last month\n");
  const std::vector<std::string> left = owned_by(killed);
  ASSERT_EQ(left.size(), unnamed() ? 0u : 1u) << "what the kill left";
  if (unnamed()) {
    EXPECT_EQ(entries(), std::vector<std::string>{"blender"}) << "a copy is left";
  }

  // Of another machine, of an older form, of another user.
  others = {".blender." + std::to_string(killed) + "-elsewhere.abcdef", ".blender.XXmade",
            ".blender." + std::to_string(killed) + "-x"};
  if (!left.empty() && ::geteuid() == 0)
    others.push_back(left[0].substr(0, left[0].size() - 6) + "nobody");
  for (const std::string& o : others) write(path(o), "not ours to judge\n");
  if (others.size() == 4) {
    ASSERT_EQ(::chown(path(others[3]).c_str(), 65534, 65534), 0);
  }

  // The next run removes what the killed one left, and nothing else; a
  // run that still writes keeps its own.
  pid_t running = start(true);
  ASSERT_GT(running, 0);
  struct Reap {
    pid_t pid;
    ~Reap() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } reap{running};
  for (int i = 0; i < 500 && owned_by(running).empty() && !unnamed(); ++i) ::usleep(10000);
  EXPECT_EQ(owned_by(killed), std::vector<std::string>{}) << "the killed run's copy stays";
  ReplacementFile next;
  std::string why;
  ASSERT_TRUE(next.open(p, why)) << why;
  EXPECT_EQ(owned_by(running).size(), unnamed() ? 0u : 1u) << "a running one's was taken";
  for (const std::string& o : others) EXPECT_TRUE(fs::exists(path(o))) << o;
  ASSERT_TRUE(next.write("this month\n"));
  ASSERT_TRUE(next.commit(why)) << why;
  EXPECT_EQ(contents(p), "this month\n");
  for (const std::string& o : others) fs::remove(path(o));
}

// A file without a name, reached through its descriptor's path, is written
// in place: it has no folder entry to replace, and none is made for it.
TEST_P(ReplacementFileTest, AnUnnamedFileIsWrittenInPlace) {
  allow_unnamed_files(true);
  int fd = open_unnamed(dir_.string(), 0600);
  if (fd < 0) GTEST_SKIP() << "this file system makes no unnamed files";
  allow_unnamed_files(unnamed());
  const std::string p = descriptor_path(fd);
  EXPECT_TRUE(names_unnamed_file(p));
  EXPECT_FALSE(names_unnamed_file(path("blender")));
  for (const char* text : {"the schedule\n", "the schedule again\n"}) {
    ReplacementFile f;
    std::string why;
    ASSERT_TRUE(f.open(p, why)) << why;
    EXPECT_TRUE(f.write(text));
    ASSERT_TRUE(f.commit(why)) << why;
    EXPECT_EQ(contents(p), text);
  }
  EXPECT_EQ(entries(), std::vector<std::string>{});
  ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Temporaries, ReplacementFileTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& i) {
                           return i.param ? "Unnamed" : "Named";
                         });

}  // namespace
}  // namespace rt
