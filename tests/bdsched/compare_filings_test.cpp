// The comparison of two filings: records added, removed and changed, with
// the fields that changed; documents that appear more than once, matched in
// order; identical files, and files that differ only in their return type
// and date stamp; records in another order; the totals before and after;
// files that are no state files; and a month large enough to be sorted in
// pieces, against a comparison made here in memory.
#include "bdsched/compare_filings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

namespace bdsched {
namespace {

namespace fs = std::filesystem;

using Fields = std::array<std::string, 36>;  // [1] to [35]

// Only schedule, product, document and gallons vary, and field 11 follows from the schedule. Two
// calls with the same arguments therefore give equal records, and a test changes other fields by
// hand.
Fields record(const std::string& schedule, const std::string& product, const std::string& document,
              const std::string& gallons) {
  // Element 0 is unused, so that an index is the field number. Fields not set below, such as 8, 18
  // and 34, stay empty but keep their place in the line.
  Fields f;
  f[1] = "MI";
  f[2] = "A";
  f[3] = "O";
  f[4] = "BL";
  f[5] = "11302026";
  f[6] = schedule;
  f[7] = product;
  f[9] = f[12] = "382719034";
  f[10] = "BLN-004417";
  f[11] =
      schedule == "5" || schedule == "6F" ? "Lakeshore Fuel Co BULK STORAGE" : "Lakeshore Fuel Co";
  f[13] = "Wolverine Tank Lines Inc";
  f[14] = "381234567";
  f[15] = document;
  f[16] = "11032026";
  f[17] = "J_";
  f[20] = f[28] = "Holland";
  f[21] = f[29] = "MI";
  f[33] = gallons;
  f[35] = "20270105000000";
  return f;
}

// Each field after the first brings its own star, so a line has 34 stars and 35 fields even where
// fields are empty.
std::string line_of(const Fields& f) {
  std::string s = f[1];
  for (int n = 2; n <= 35; ++n) s += "*" + f[size_t(n)];
  return s;
}

std::string file_of(const std::vector<Fields>& records) {
  std::string s;
  for (const Fields& f : records) s += line_of(f) + "\n";
  return s;
}

// November: two purchases of one delivery, a dyed purchase, two sales.
std::vector<Fields> november() {
  return {record("1", "160", "410001", "5600"), record("1", "B99", "410001", "1400"),
          record("2B", "228", "410002", "1900"), record("5", "B20", "410001", "7000"),
          record("6F", "D20", "410002", "2000")};
}

class CompareFilings : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "compareXXXXXX").string();
    // mkdtemp writes the final name over the X's in the string itself, so dir_ is set only after
    // it has succeeded.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    // Binary mode keeps CR LF and random bytes as given. The unnamed stream closes at the end of
    // this statement, so the file is complete before its path is handed out. A name used again
    // overwrites the earlier file.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // The report's lines that name a record or a field.
  static std::vector<std::string> listed(const std::string& report) {
    std::vector<std::string> out;
    std::istringstream in(report);
    // Only the start of a line counts, so the summary "1 added, 0 removed, ..." is left out. The
    // lines keep the order of the report, which the tests check as well.
    for (std::string l; std::getline(in, l);)
      if (l.rfind("Added", 0) == 0 || l.rfind("Removed", 0) == 0 || l.rfind("Changed", 0) == 0 ||
          l.rfind("           field", 0) == 0)
        out.push_back(l);
    return out;
  }

  std::string dir_;
};

TEST_F(CompareFilings, RecordsAddedRemovedAndChanged) {
  struct Case {
    const char* what;
    std::function<void(std::vector<Fields>&)> edit;  // of November into the new file
    std::vector<std::string> listed;
    long added, removed, changed, same;
  };
  // In each case removed, changed and same add up to the five old records, and added, changed and
  // same to the records of the new file. With the product code changed that is 1 + 0 + 4 on both
  // sides.
  const Case cases[] = {
      {"identical files", [](auto&) {}, {}, 0, 0, 0, 5},
      {"an amended return of another day",
       [](auto& r) {
         // These two fields are left out of the comparison, so changing them in all five records
         // must still count five as the same.
         for (Fields& f : r) {
           f[3] = 'A';
           f[35] = "20270210000000";
         }
       },
       {},
       0,
       0,
       0,
       5},
      {"records in another order",
       [](auto& r) { std::reverse(r.begin(), r.end()); },
       {},
       0,
       0,
       0,
       5},
      {"a sale added",
       [](auto& r) { r.push_back(record("5", "B05", "410007", "3000")); },
       {"Added    new line 6: schedule 5, product B05, document 410007, 3,000 gallons"},
       1,
       0,
       0,
       5},
      {"a purchase removed",
       [](auto& r) { r.erase(r.begin() + 2); },
       {"Removed  old line 3: schedule 2B, product 228, document 410002, 1,900 gallons"},
       0,
       1,
       0,
       4},
      {"gallons and a carrier changed",
       [](auto& r) {
         // The heading line of a changed record shows the old gallons, 7,000; the new figure
         // stands only in the field line. The fields are listed by number, 13 before 33, though
         // they are edited the other way round here.
         r[3][33] = "7100";
         r[3][13] = "Ottawa Bulk Haulers LLC";
       },
       {"Changed  old line 4, new line 4: schedule 5, product B20, document 410001, 7,000 gallons",
        "           field 13 (carrier name): \"Wolverine Tank Lines Inc\" to \"Ottawa Bulk Haulers "
        "LLC\"",
        "           field 33 (gallons): \"7000\" to \"7100\""},
       0,
       0,
       1,
       4},
      // A product's code changed is another record: one removed, one added.
      {"a product code changed",
       [](auto& r) { r[4][7] = "D05"; },
       {"Added    new line 5: schedule 6F, product D05, document 410002, 2,000 gallons",
        "Removed  old line 5: schedule 6F, product D20, document 410002, 2,000 gallons"},
       1,
       1,
       0,
       4},
  };
  // Each case writes "old" and "new" afresh from its own copy of November, so no edit carries over
  // to the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Fields> changed = november();
    c.edit(changed);
    std::ostringstream out;
    Comparison r =
        compare_filings(file("old", file_of(november())), file("new", file_of(changed)), out);
    ASSERT_TRUE(r.readable) << r.why;
    EXPECT_EQ(listed(out.str()), c.listed) << out.str();
    EXPECT_EQ(r.added, c.added);
    EXPECT_EQ(r.removed, c.removed);
    EXPECT_EQ(r.changed, c.changed);
    EXPECT_EQ(r.same, c.same);
    // The sum is taken before the comparison with 0: the files hold the same records only when all
    // three counts are 0. The sentence in the report must appear in just those cases.
    EXPECT_EQ(r.same_records(), c.added + c.removed + c.changed == 0);
    EXPECT_EQ(out.str().find("No record was added, removed or changed.") != std::string::npos,
              r.same_records());
  }
}

// A document that appears more than once under one schedule and product
// (two balance lines of one delivery) is matched in the order of its lines.
TEST_F(CompareFilings, ADocumentThatAppearsMoreThanOnceIsMatchedInOrder) {
  std::vector<Fields> before = {record("1", "160", "410001", "5600"),
                                record("1", "160", "410001", "1400"),
                                record("1", "160", "410004", "800")};
  std::vector<Fields> after = {
      record("1", "160", "410004", "800"), record("1", "160", "410001", "5600"),
      record("1", "160", "410001", "1500"), record("1", "160", "410001", "200")};
  std::ostringstream out;
  Comparison r = compare_filings(file("old", file_of(before)), file("new", file_of(after)), out);
  ASSERT_TRUE(r.readable) << r.why;
  EXPECT_EQ(listed(out.str()),
            (std::vector<std::string>{
                "Changed  old line 2, new line 3: schedule 1, product 160, document 410001, 1,400 "
                "gallons",
                "           field 33 (gallons): \"1400\" to \"1500\"",
                "Added    new line 4: schedule 1, product 160, document 410001, 200 gallons"}))
      << out.str();
  EXPECT_EQ(r.same, 2);
}

TEST_F(CompareFilings, TheReportOfAnAmendedReturn) {
  std::vector<Fields> amended = november();
  // The A shows in the report's heading as "an amended return" but not as a changed field.
  for (Fields& f : amended) f[3] = "A";
  amended[3][33] = "7100";
  amended.push_back(record("5", "B05", "410007", "3000"));
  // record() writes an original return, so the appended sale has to be marked as amended
  // separately.
  amended.back()[3] = "A";
  std::ostringstream out;
  const std::string o = file("2026-11-O-1", file_of(november()));
  const std::string a = file("2026-11-A-2", file_of(amended));
  ASSERT_TRUE(compare_filings(o, a, out).readable);
  EXPECT_EQ(
      out.str(),
      "Comparison of two state files\n"
      "Old: " +
          o +
          " (5 records, an original return)\n"
          "New: " +
          a +
          " (6 records, an amended return)\n"
          "Records are matched on schedule, product and document number (fields 6, 7 and 15),\n"
          "those of one document in the order of their lines. The return type (field 3) and\n"
          "the date stamp (field 35) are not compared.\n"
          "\n"
          "Added    new line 6: schedule 5, product B05, document 410007, 3,000 gallons\n"
          "Changed  old line 4, new line 4: schedule 5, product B20, document 410001, 7,000 "
          "gallons\n"
          "           field 33 (gallons): \"7000\" to \"7100\"\n"
          "\n"
          "1 added, 0 removed, 1 changed, 4 the same\n"
          "\n"
          "Totals by schedule and product code\n"
          "                    Records                Gallons\n"
          "Schedule  Product  before  after          before           after      difference\n"
          "1         160           1      1           5,600           5,600               0\n"
          "1         B99           1      1           1,400           1,400               0\n"
          "2B        228           1      1           1,900           1,900               0\n"
          "5         B05           0      1               0           3,000           3,000\n"
          "5         B20           1      1           7,000           7,100             100\n"
          "6F        D20           1      1           2,000           2,000               0\n");
}

TEST_F(CompareFilings, AFileThatIsNoStateFileIsSaidAndNothingIsReported) {
  const std::string good = file("good", file_of(november()));
  // Random bytes, in lines as short as records.
  std::string binary(4096, '\0');
  // A fixed seed gives the same bytes on every run.
  std::mt19937 gen(3);
  for (char& ch : binary) ch = char(gen());
  // A line break at 80, 161 and so on keeps each line to 80 characters at most, so the file is
  // refused for its characters and not for the length of a line.
  for (size_t i = 80; i < binary.size(); i += 81) binary[i] = '\n';
  // A file that is absent needs its own flag, because an empty file is valid input, as the end of
  // this test shows.
  struct Case {
    std::string bytes;  // nullopt-like: "" with `missing`
    bool missing;
    std::string says;
  };
  const std::string path = dir_ + "/other";
  // A trailing star opens one more, empty field, so "MI*A*O*BL*" has 5. The line of 3,000 stars
  // has the wrong number of fields too, but its length is what gets reported.
  const Case cases[] = {
      {"MI*A*O\n", false, path + " is not a state file: line 1 has 3 fields, not 35"},
      {file_of(november()) + "MI*A*O*BL*\n", false,
       path + " is not a state file: line 6 has 5 fields, not 35"},
      {std::string(3000, '*') + "\n", false,
       path + " is not a state file: line 1 is longer than any record can be (more than 1024 "
              "characters)"},
      {binary, false, path + " is not a state file: line 1 holds a character outside printable"},
      {"", true, "cannot read the state file " + path + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    // Without this the missing case would find the bytes of the case before it.
    fs::remove(path);
    if (!c.missing) file("other", c.bytes);
    // The bad file is tried as the new one and as the old one; the message must be the same either
    // way.
    for (bool other_is_new : {true, false}) {
      std::ostringstream out;
      Comparison r =
          other_is_new ? compare_filings(good, path, out) : compare_filings(path, good, out);
      EXPECT_FALSE(r.readable) << c.says;
      // Only the beginning is compared, since the message may go on after the expected text.
      EXPECT_EQ(r.why.substr(0, c.says.size()), c.says) << r.why;
      EXPECT_EQ(out.str(), "");
    }
  }
  // Lines ended as CR LF are records all the same.
  std::string crlf;
  for (const Fields& f : november()) crlf += line_of(f) + "\r\n";
  std::ostringstream out;
  Comparison r = compare_filings(good, file("crlf", crlf), out);
  ASSERT_TRUE(r.readable) << r.why;
  EXPECT_TRUE(r.same_records()) << out.str();
  // An empty file holds no record: every record of the other is added.
  r = compare_filings(file("empty", ""), good, out);
  ASSERT_TRUE(r.readable) << r.why;
  // The stream still holds the report of the comparison before, so only the counts are checked
  // here.
  EXPECT_EQ(r.added, 5);
}

// A month of 60,000 records, sorted in pieces, against a copy with records
// removed, added, changed and in another order: the counts are those a
// comparison in memory finds.
TEST_F(CompareFilings, AMonthSortedInPiecesGivesTheCountsOfOneInMemory) {
  std::mt19937 gen(11);
  const char* products[][2] = {
      {"1", "160"}, {"1", "B99"}, {"2B", "228"}, {"5", "B20"}, {"6F", "D05"}};
  std::vector<Fields> before;
  for (int i = 0; i < 60000; ++i) {
    const auto& p = products[gen() % 5];
    // Five codes and 20,000 documents make 100,000 possible keys for 60,000 records, so many keys
    // occur more than once and the pairing in order is put to work. The expected counts are
    // computed from the generated data, not written down, so they hold whatever values are drawn.
    before.push_back(
        record(p[0], p[1], std::to_string(400000 + gen() % 20000), std::to_string(gen() % 9000)));
  }
  std::vector<Fields> after = before;
  // The shuffle also reorders records that share a key, so some pairs come out as changed without
  // any edit.
  std::shuffle(after.begin(), after.end(), gen);
  // A record can be hit twice or hold "1" already, so this does not make exactly 300 changes.
  for (int i = 0; i < 300; ++i) after[gen() % after.size()][33] = '1';
  // The size is read again on each pass, as it shrinks by one each time. The 200 records gone are
  // the only ones that can count as removed.
  for (int i = 0; i < 200; ++i) after.erase(after.begin() + long(gen() % after.size()));
  // B05 is not among the products above, so none of these keys exists in the old month and all 250
  // count as added.
  for (int i = 0; i < 250; ++i)
    after.push_back(record("5", "B05", std::to_string(gen() % 30000), "7"));

  // In memory: each key's records in the order of their lines, paired in turn.
  auto by_key = [](const std::vector<Fields>& rs) {
    std::map<std::string, std::vector<std::string>> m;
    // The gallons are enough to compare, because record() derives everything else from the key or
    // leaves it constant.
    for (const Fields& f : rs) m[f[6] + "*" + f[7] + "*" + f[15]].push_back(f[33]);
    return m;
  };
  std::map<std::string, std::vector<std::string>> b = by_key(before), a = by_key(after);
  long added = 0, removed = 0, changed = 0, same = 0;
  for (auto& [key, olds] : b) {
    // A key missing from the new month gets an empty list here, so all its old records count as
    // removed.
    const std::vector<std::string>& news = a[key];
    for (size_t i = 0; i < std::max(olds.size(), news.size()); ++i) {
      // With three old records and two new ones, the first two are paired and compared and the
      // third is removed.
      if (i >= news.size())
        ++removed;
      else if (i >= olds.size())
        ++added;
      else
        ++(olds[i] == news[i] ? same : changed);
    }
  }
  // Keys that the old month has were counted above; only those it lacks are left.
  for (auto& [key, news] : a)
    if (!b.count(key)) added += long(news.size());

  std::ostringstream out;
  Comparison r = compare_filings(file("old", file_of(before)), file("new", file_of(after)), out);
  ASSERT_TRUE(r.readable) << r.why;
  // The bound is 8,388,608 bytes, so 60,000 records must average about 140 bytes. Fewer or shorter
  // records would fail here instead of quietly no longer testing the sort in pieces.
  EXPECT_GT(fs::file_size(dir_ + "/old"), 2u * (4u << 20)) << "sorted in several pieces";
  EXPECT_EQ(r.added, added);
  EXPECT_EQ(r.removed, removed);
  EXPECT_EQ(r.changed, changed);
  EXPECT_EQ(r.same, same);
}

}  // namespace
}  // namespace bdsched
