// The records of a state file as they are read: lines and their ends, a
// carriage return before the line feed, lines longer than a record can be,
// and the same records from a file (through a buffer that lines span) as
// from the bytes in memory.
#include "bdsched/state_records.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bdsched {
namespace {

struct Line {
  std::string raw;
  bool ends;
  bool too_long;
  size_t fields;  // 0 when too long
  bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Line& l) {
  return o << "{\"" << l.raw.substr(0, 20) << "\" (" << l.raw.size() << "), " << l.ends << ", "
           << l.too_long << ", " << l.fields << "}";
}

std::vector<Line> lines_of(StateRecords& records) {
  std::vector<Line> out;
  long n = 0;
  while (const StateRecord* r = records.next()) {
    EXPECT_EQ(r->line, ++n);
    out.push_back({std::string(r->raw), r->ends_in_line_feed, r->too_long,
                   r->f.empty() ? 0 : r->f.size() - 1});
  }
  return out;
}

class StateRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "recordsXXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The lines of `text` read from memory, checked to be those read from a
  // file of the same bytes.
  std::vector<Line> read(const std::string& text) {
    StateRecords in_memory(text);
    std::vector<Line> from_memory = lines_of(in_memory);
    const std::string path = dir_ + "/state";
    std::ofstream(path, std::ios::binary) << text;
    StateRecords file;
    std::string why;
    EXPECT_TRUE(file.open(path, why)) << why;
    EXPECT_EQ(lines_of(file), from_memory);
    EXPECT_EQ(file.error(), "");
    return from_memory;
  }

  std::string dir_;
};

TEST_F(StateRecordsTest, LinesAndTheirEnds) {
  const std::string longest(kLongestRecord, 'x'), longer(kLongestRecord + 1, 'x');
  struct Case {
    std::string text;
    std::vector<Line> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"\n", {{"", true, false, 1}}},
      {"MI*A*O", {{"MI*A*O", false, false, 3}}},
      {"a*b\nc", {{"a*b", true, false, 2}, {"c", false, false, 1}}},
      // The carriage return stays on the line, out of its last field.
      {"a*b\r\n", {{"a*b\r", true, false, 2}}},
      {longest + "\n", {{longest, true, false, 1}}},
      {longer + "\nb\n", {{longest, true, true, 0}, {"b", true, false, 1}}},
      {std::string(3 << 16, '*') + "\n*\n",
       {{std::string(kLongestRecord, '*'), true, true, 0}, {"*", true, false, 2}}},
      {std::string(3 << 16, 'y'), {{std::string(kLongestRecord, 'y'), false, true, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.text), c.lines) << c.text.substr(0, 20);
}

// Records that span the reader's buffer come whole, fields and all.
TEST_F(StateRecordsTest, ManyRecordsThroughTheBuffer) {
  std::string text;
  std::vector<Line> expected;
  for (int i = 0; i < 3000; ++i) {
    std::string line = "MI*A*O*BL*11302026*1*160*" + std::to_string(i) + std::string(i % 250, '.');
    for (int f = 9; f <= 35; ++f) line += "*";
    text += line + "\n";
    expected.push_back({line, true, false, 35});
  }
  std::vector<Line> got = read(text);
  EXPECT_EQ(got, expected);
  StateRecords records(text);
  const StateRecord* r = records.next();
  ASSERT_TRUE(r && r->complete());
  EXPECT_EQ(r->f[1], "MI");
  EXPECT_EQ(r->f[8], "0");
  EXPECT_EQ(r->f[35], "");
}

TEST_F(StateRecordsTest, AFileThatCannotBeOpenedSaysWhy) {
  StateRecords records;
  std::string why;
  EXPECT_FALSE(records.open(dir_ + "/missing", why));
  EXPECT_EQ(why, "No such file or directory");
  // A folder opens but cannot be read.
  ASSERT_TRUE(records.open(dir_, why)) << why;
  EXPECT_EQ(records.next(), nullptr);
  EXPECT_EQ(records.error(), "Is a directory");
}

TEST(FirstUnprintable, WhereTheFirstBadCharacterStands) {
  struct Case {
    std::string text;
    size_t at;
  };
  const Case cases[] = {{"", std::string::npos},
                        {"MI*A*O ~", std::string::npos},
                        {"a\tb", 1},
                        {"abc\r", 3},
                        {std::string("ab\0c", 4), 2},
                        {"caf\xc3\xa9", 3},
                        {"\x7f", 0}};
  for (const Case& c : cases) EXPECT_EQ(first_unprintable(c.text), c.at) << c.text;
}

}  // namespace
}  // namespace bdsched
