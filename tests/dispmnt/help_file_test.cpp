// Where dispmnt looks for help.hlp: beside the program in the build tree, in
// the data folder of the installation it belongs to, else the current
// directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "dispmnt.h"

namespace fs = std::filesystem;

namespace {

class HelpFile : public ::testing::Test {
 protected:
  HelpFile()
      : root_(fs::temp_directory_path() / ("dunmaris-help-" + std::to_string(::getpid()))),
        bin_(root_ / "usr" / "bin"),
        data_((bin_ / DUNMARIS_DATA_FROM_BIN).lexically_normal()) {
    fs::remove_all(root_);
    fs::create_directories(bin_);
    fs::create_directories(data_);
  }
  ~HelpFile() override { fs::remove_all(root_); }
  static void touch(const fs::path& p) { std::ofstream(p) << ".101\n"; }

  fs::path root_, bin_, data_;
};

TEST_F(HelpFile, InstalledInTheDataFolderOfItsOwnInstallation) {
  EXPECT_EQ(dispmnt::help_file_near(bin_), "help.hlp") << "none installed: the current directory";
  touch(data_ / "help.hlp");
  EXPECT_EQ(dispmnt::help_file_near(bin_), (data_ / "help.hlp").string());
  touch(bin_ / "help.hlp");
  EXPECT_EQ(dispmnt::help_file_near(bin_), (bin_ / "help.hlp").string()) << "the build tree's";
}

}  // namespace
