// The expected texts of the bdsched tests and the comparisons with what a
// run wrote: lines built column by column, the printed page header and
// total block, and state records compared field by field.
#include "bdsched/listing.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace bdsched::testing {

// Columns count from 1 and the pieces must come left to right. Each piece pads the line with
// blanks to just before its column: {4, "Carrier"}, {18, "Carrier"} gives 3 blanks, text to column
// 10, blanks to column 17, then the second text.
std::string at(std::initializer_list<std::pair<int, std::string>> pieces) {
  std::string s;
  for (const auto& [col, text] : pieces) {
    // This check does not stop the function; after an overlap, the resize below cuts the earlier
    // text short.
    EXPECT_LE(s.size(), size_t(col - 1)) << "\"" << text << "\" overlaps the text before it";
    s.resize(size_t(col - 1), ' ');
    s += text;
  }
  return s;
}

// Line ends are dropped, so a final newline adds no empty line. A file that cannot be opened gives
// an empty list, the same as an empty file.
std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path, std::ios::binary);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

std::string text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

namespace {

// Empty fields are kept, since a field's position is its meaning: "A**B" gives three fields, and
// an empty string gives one empty field.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// The document number of a line: field 15 of a state record, columns 130
// to 140 of a printed line; "" when the line has none.
std::string document(const std::string& line, bool state_file) {
  std::string d;
  if (state_file) {
    auto f = split(line, '*');
    d = f.size() >= 15 ? f[14] : "";
  } else if (line.size() >= 140) {
    d = line.substr(129, 11);
    // On an all-blank column nothing is found, and erasing up to npos empties the string.
    d.erase(0, d.find_first_not_of(' '));
  }
  // Headings and total labels can also stand in these columns; anything but digits counts as no
  // document number.
  if (d.empty() || d.find_first_not_of("0123456789") != std::string::npos) return "";
  return d;
}

}  // namespace

// Sorts the lines only within a run of neighbours that share a document number, so their order
// inside a delivery does not matter while the order of deliveries still does. With documents 7, 7,
// 9, 7 the first two lines are sorted and the last stays where it is.
std::vector<std::string> by_delivery(std::vector<std::string> lines, bool state_file) {
  for (size_t i = 0; i < lines.size();) {
    std::string doc = document(lines[i], state_file);
    size_t j = i + 1;
    // Lines without a number are never grouped; otherwise neighbouring headings would be sorted
    // among themselves and a wrong order would pass.
    if (!doc.empty()) {
      while (j < lines.size() && document(lines[j], state_file) == doc) ++j;
      std::sort(lines.begin() + long(i), lines.begin() + long(j));
    }
    i = j;
  }
  return lines;
}

void expect_record(const std::string& actual, const std::string& expected) {
  auto a = split(actual, '*'), e = split(expected, '*');
  // Both counts must hold before the loop indexes 35 fields on each side.
  ASSERT_EQ(e.size(), 35u) << "the expected record has no 35 fields: " << expected;
  ASSERT_EQ(a.size(), 35u) << "a record of 35 fields, not " << a.size() << ": " << actual;
  for (size_t i = 0; i < 35; ++i)
    EXPECT_EQ(a[i], e[i]) << "field " << i + 1 << " of\n  " << actual << "\nexpected\n  "
                          << expected;
}

void expect_state_file(const std::vector<std::string>& actual,
                       const std::vector<std::string>& expected) {
  ASSERT_EQ(actual.size(), expected.size()) << "records in the state file";
  auto a = by_delivery(actual, true), e = by_delivery(expected, true);
  for (size_t i = 0; i < a.size(); ++i) {
    // The number is the place after sorting, which within a delivery can differ from the line in
    // the file. A fatal failure in expect_record leaves only that call, so later records are still
    // compared.
    SCOPED_TRACE("record " + std::to_string(i + 1));
    expect_record(a[i], e[i]);
  }
}

// The page header of the printed schedule, lines 1 to 14.
std::vector<std::string> page_header(int page, const std::string& period,
                                     const std::string& company) {
  return {
      page == 1 ? "\x1b&l1O" : "",
      at({{1, "Blender Schedule of Sales and Purchases"}, {170, "Page " + std::to_string(page)}}),
      "",
      at({{142, "Product: BioDiesel"}}),
      at({{1, "Company Name: " + company},
          {60, "FEIN: 38-2719034     "},
          {100, "License: BLN-004417     "},
          {154, "Report Period: " + period}}),
      "",
      "Gallons of blended fuel",
      "",
      "",
      "",
      at({{4, "Carrier"},
          {18, "Carrier"},
          {34, "------------ Point of -------------"},
          {74, "------- Purchased from / Sold to -------"},
          {123, "Date"},
          {134, "Document"},
          {150, "------- Gallons -------"}}),
      at({{5, "Name"},
          {19, "FEIN"},
          {28, "Mode"},
          {36, "Origin"},
          {56, "Destination"},
          {80, "Name"},
          {107, "FEIN"},
          {121, "Shipped"},
          {135, "Number"},
          {152, "Net"},
          {166, "Gross"}}),
      "",
      "",
  };
}

// The same total is expected under Net and Gross. The label has room for 20 characters before
// column 150, the first total for 15 before column 165.
std::vector<std::string> total_block(const std::string& label, const std::string& total) {
  return {at({{150, "______________________"}}), "",
          at({{130, label}, {150, total}, {165, total}})};
}

// The lines, then empty lines to the end of the 49-line page.
std::vector<std::string> filled(std::vector<std::string> lines) {
  while (lines.size() % 49 != 0) lines.push_back("");
  return lines;
}

void expect_printed(const std::vector<std::string>& actual,
                    const std::vector<std::string>& expected) {
  ASSERT_EQ(actual.size(), expected.size()) << "lines of the printed schedule";
  auto a = by_delivery(actual, false), e = by_delivery(expected, false);
  for (size_t i = 0; i < a.size(); ++i)
    EXPECT_EQ(a[i], e[i]) << "line " << i + 1 << " (page " << i / 49 + 1 << ", line " << i % 49 + 1
                          << ")";
}

}  // namespace bdsched::testing
