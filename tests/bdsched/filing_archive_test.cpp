// The archive of filings: where its folder is and how it is made, the names
// and sequence numbers of its copies (also when many runs keep copies at
// once), a copy identical to what was written, and the copy of a file a run
// is about to replace, kept only when the register does not know it.
#include "bdsched/filing_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "bdsched/filing_register.h"
#include "support/env_setting.h"
#include "support/file_text.h"
#include "support/test_database.h"
#include "value/calendar.h"

namespace bdsched {
namespace {

namespace fs = std::filesystem;

rt::Date date(int y, int m, int d) {
  return rt::Date(*rt::CalendarDate::from_ymd(y, m, d));
}

using testenv::Setting;
using testfiles::file_text;
using testfiles::names_in;

class FilingArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "archiveXXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string keep(const std::string& folder, const rt::Date& end, char type,
                   const std::string& bytes) {
    ArchiveCopy copy;
    std::string why, kept;
    EXPECT_TRUE(copy.open(folder, why)) << why;
    copy.write(bytes);
    EXPECT_TRUE(copy.keep(end, type, kept, why)) << why;
    return kept;
  }

  std::string dir_;
};

TEST_F(FilingArchive, TheFolderIsTheSettingsOrHomesFilings) {
  struct Case {
    const char* archive;
    const char* home;
    const char* folder;
  };
  const Case cases[] = {
      {"/srv/filings", "/home/clerk", "/srv/filings"},   {"", "/home/clerk", "/home/clerk/filings"},
      {nullptr, "/home/clerk", "/home/clerk/filings"},   {nullptr, nullptr, ""},
      {"relative/filings", nullptr, "relative/filings"},
  };
  for (const Case& c : cases) {
    Setting archive("FILING_ARCHIVE", c.archive), home("HOME", c.home);
    EXPECT_EQ(archive_folder(), c.folder) << (c.archive ? c.archive : "unset");
  }
}

TEST_F(FilingArchive, AMissingFolderIsMadePrivateAndOneThatCannotBeIsSaid) {
  std::string why;
  const std::string folder = dir_ + "/home/clerk/filings";
  ASSERT_TRUE(prepare_archive(folder, why)) << why;
  struct stat st;
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_TRUE(names_in(folder).empty()) << "the probe leaves nothing";

  // A folder that is there keeps its mode.
  fs::create_directory(dir_ + "/shared");
  ::chmod((dir_ + "/shared").c_str(), 0750);
  ASSERT_TRUE(prepare_archive(dir_ + "/shared", why)) << why;
  ASSERT_EQ(::stat((dir_ + "/shared").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);

  std::ofstream(dir_ + "/a-file") << "x";
  struct Case {
    std::string folder;
    std::string says;
  };
  const Case cases[] = {
      {dir_ + "/a-file", "cannot make the archive folder " + dir_ + "/a-file: Not a directory"},
      {dir_ + "/a-file/filings",
       "cannot make the archive folder " + dir_ + "/a-file/filings: Not a directory"},
      {"/proc/filings", "cannot make the archive folder /proc/filings: "},
      {"", "no archive folder: neither FILING_ARCHIVE nor HOME is set"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(prepare_archive(c.folder, why)) << c.folder;
    EXPECT_EQ(why.substr(0, c.says.size()), c.says) << why;
  }
}

TEST_F(FilingArchive, CopiesAreNumberedPerPeriodWhateverTheirType) {
  const std::string folder = dir_ + "/filings";
  fs::create_directory(folder);
  std::ofstream(folder + "/2026-10-O-7") << "October";
  std::ofstream(folder + "/notes.txt") << "the clerk's own";
  const std::string november = "MI*A*O*BL*11302026\n";
  const std::string kept = keep(folder, date(2026, 11, 30), 'O', november);
  EXPECT_EQ(kept, folder + "/2026-11-O-1");
  EXPECT_EQ(file_text(kept), november);
  EXPECT_EQ(keep(folder, date(2026, 11, 15), 'A', "amended\n"), folder + "/2026-11-A-2");
  EXPECT_EQ(keep(folder, date(2026, 10, 31), 'A', "x"), folder + "/2026-10-A-8");
  EXPECT_EQ(keep(folder, date(2027, 1, 31), 'O', "x"), folder + "/2027-01-O-1");
  EXPECT_EQ(keep(folder, rt::Date(), 'O', "x"), folder + "/0000-00-O-1");
  EXPECT_EQ(names_in(folder),
            (std::vector<std::string>{"0000-00-O-1", "2026-10-A-8", "2026-10-O-7", "2026-11-A-2",
                                      "2026-11-O-1", "2027-01-O-1", "notes.txt"}));
  EXPECT_EQ(archive_name(date(2026, 11, 30), 'A', 12), "2026-11-A-12");

  // The digest and size are those of the bytes written.
  ArchiveCopy copy;
  std::string why, as;
  ASSERT_TRUE(copy.open(folder, why)) << why;
  copy.write("ab");
  copy.write("c");
  EXPECT_EQ(copy.size(), 3);
  EXPECT_EQ(copy.sha256(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  copy.abandon();
  EXPECT_EQ(names_in(folder).size(), 7u) << "an abandoned copy leaves nothing";
}

// Runs keeping copies of one period at once never take one number twice.
TEST_F(FilingArchive, RunsAtOnceTakeNumbersOfTheirOwn) {
  const std::string folder = dir_ + "/filings";
  fs::create_directory(folder);
  constexpr int kRuns = 6, kEach = 5;
  std::vector<pid_t> children;
  for (int i = 0; i < kRuns; ++i) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int j = 0; j < kEach; ++j) {
        ArchiveCopy copy;
        std::string why, kept;
        if (!copy.open(folder, why)) ::_exit(2);
        copy.write("run " + std::to_string(i) + " copy " + std::to_string(j) + "\n");
        if (!copy.keep(date(2026, 11, 30), i % 2 ? 'A' : 'O', kept, why)) ::_exit(3);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<int> numbers;
  std::set<std::string> texts;
  for (const std::string& name : names_in(folder)) {
    ASSERT_EQ(name.substr(0, 8), "2026-11-") << name;
    numbers.insert(std::stoi(name.substr(10)));
    texts.insert(file_text(folder + "/" + name));
  }
  EXPECT_EQ(numbers.size(), size_t(kRuns * kEach));
  EXPECT_EQ(*numbers.rbegin(), kRuns * kEach) << "no number left out";
  EXPECT_EQ(texts.size(), size_t(kRuns * kEach)) << "every copy whole and its own";
}

class ReplacedFile : public ::testing::TestWithParam<testdb::Backend> {
 protected:
  testdb::TestDatabase db{GetParam()};
  std::string folder = db.dir() + "/filings";
};

// A file the register does not know is copied before it is replaced, named
// by its own first record; one the register knows, a missing file and a
// device need no copy.
TEST_P(ReplacedFile, KeptOnlyWhenTheRegisterDoesNotKnowIt) {
  fs::create_directory(folder);
  const std::string path = db.dir() + "/blender";
  const std::string october =
      "MI*A*O*BL*10312026*1*160**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
      "Wolverine Tank Lines Inc*381234567*410001*10032026*J_***Holland*MI*******Holland*MI****"
      "5600**20261105000000\n";
  std::ofstream(path, std::ios::binary) << october;
  Replaced r = archive_replaced_file(path, folder, date(2026, 11, 30));
  ASSERT_TRUE(r.ok) << r.why;
  EXPECT_EQ(r.kept, folder + "/2026-10-O-1");
  EXPECT_EQ(file_text(r.kept), october);

  // Written by hand: no record to name it by.
  std::ofstream(path, std::ios::binary) << "notes of the clerk\n";
  r = archive_replaced_file(path, folder, date(2026, 11, 30));
  ASSERT_TRUE(r.ok) << r.why;
  EXPECT_EQ(r.kept, folder + "/2026-11-X-1");

  // On the register: nothing to keep.
  BdFiling row;
  row.bdf_type = "O";
  row.bdf_how = "screen";
  row.bdf_outcome = "written";
  std::string hex, why;
  long long size;
  ASSERT_TRUE(rt::sha256_of_file(path, hex, size, why));
  row.bdf_sha256 = hex;
  ASSERT_EQ(record_filing(row).outcome, Recorded::Yes);
  r = archive_replaced_file(path, folder, date(2026, 11, 30));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.kept, "");

  for (const std::string& other : {db.dir() + "/missing", std::string("/dev/null")}) {
    r = archive_replaced_file(other, folder, date(2026, 11, 30));
    EXPECT_TRUE(r.ok) << other;
    EXPECT_EQ(r.kept, "") << other;
  }
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"2026-10-O-1", "2026-11-X-1"}));

  // A copy that cannot be made is said, and the run does not go on to
  // replace the file.
  std::ofstream(path, std::ios::binary) << "another hand-made file\n";
  r = archive_replaced_file(path, db.dir() + "/no-such-folder", date(2026, 11, 30));
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.why.find("No such file or directory"), std::string::npos) << r.why;
}

INSTANTIATE_TEST_SUITE_P(Backends, ReplacedFile, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
}  // namespace bdsched
