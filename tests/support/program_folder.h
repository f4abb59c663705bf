// The folder of a test that runs the built programs: the programs' folder
// (DUNMARIS_BIN_DIR, which the build sets for every test), a folder of the
// test's own with a home folder in it, and the environment a program takes
// there.
//
//   ASSERT_EQ(testprograms::make_folder("bdsu_", bin_, dir_, env_), "");
//   std::system(("env " + env_ + " " + bin_ + "/dbinit --demo").c_str());
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testprograms {

// Sets `bin` to the programs' folder, makes the folder `dir`
// (<tests' temporary folder><prefix>XXXXXX, short for a short prefix: a
// state file's path holds 50 characters) with `dir`/home in it, and sets
// `env` to the words of env(1) for a run there: HOME the home folder,
// DATABASE_URL the SQLite file dunmaris.db of the folder, TMPDIR the folder.
// Gives back "" or what is wrong; the caller removes `dir` at its end.
inline std::string make_folder(const std::string& prefix, std::string& bin, std::string& dir,
                               std::string& env) {
  const char* b = std::getenv("DUNMARIS_BIN_DIR");
  if (!b || !*b) return "DUNMARIS_BIN_DIR names no folder of the built programs";
  bin = b;
  std::string pattern = ::testing::TempDir() + prefix + "XXXXXX";
  if (!::mkdtemp(pattern.data())) return "cannot make a folder " + pattern;
  dir = pattern;
  std::filesystem::create_directories(dir + "/home");
  env = "HOME=" + dir + "/home DATABASE_URL=" + dir + "/dunmaris.db TMPDIR=" + dir;
  return "";
}

}  // namespace testprograms
