// The expected texts of the bdsched tests: lines with their pieces at the
// columns the layouts name, the printed schedule's page header and total
// block, and comparisons that name the line or the field that differs.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace bdsched::testing {

// A line with each piece of text starting at its column (from 1).
std::string at(std::initializer_list<std::pair<int, std::string>> pieces);

// The lines of a file; empty when the file is missing.
std::vector<std::string> lines_of(const std::string& path);
// The whole file as it stands; empty when it is missing.
std::string text_of(const std::string& path);
bool file_exists(const std::string& path);

// Rows of one delivery may come in any order: each run of lines that share
// a document number is sorted, so that two listings compare as the program
// is bound to write them.
std::vector<std::string> by_delivery(std::vector<std::string> lines, bool state_file);

// Compares two state records field by field, naming the field that differs.
void expect_record(const std::string& actual, const std::string& expected);
// The same over whole files.
void expect_state_file(const std::vector<std::string>& actual,
                       const std::vector<std::string>& expected);

// Lines 1 to 14 of a page of the printed schedule, for the filer of the
// fixtures (FEIN 38-2719034, license BLN-004417).
std::vector<std::string> page_header(int page, const std::string& period,
                                     const std::string& company);
// The underscores, an empty line and the total line.
std::vector<std::string> total_block(const std::string& label, const std::string& total);
// The lines, then empty lines to the end of the 49-line page.
std::vector<std::string> filled(std::vector<std::string> lines);
// Compares the printed schedule line by line, naming page and line.
void expect_printed(const std::vector<std::string>& actual,
                    const std::vector<std::string>& expected);

template <class T>
void append(std::vector<T>& to, const std::vector<T>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace bdsched::testing
